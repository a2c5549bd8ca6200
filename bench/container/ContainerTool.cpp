// The "container" command line alone, so each benchmark run is one light process.
#include "accounts/ContainerCommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunContainerCommand(QCoreApplication::arguments().mid(1), out, err);
}
