#include "accounts/ContainerCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char* argv[])
{
    // "container ..." works on files only: no window system, no GUI application.
    if (argc > 1 && std::strcmp(argv[1], "container") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunContainerCommand(QCoreApplication::arguments().mid(2), out, err);
    }

    QApplication app(argc, argv);
    return 0;
}
