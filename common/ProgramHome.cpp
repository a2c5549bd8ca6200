#include "common/ProgramHome.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString& chosenHome()
{
    static QString home;
    return home;
}

QString withoutTrailingSeparator(QString path)
{
    path = QDir::cleanPath(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString defaultHome()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

}  // namespace

void SetProgramHome(const QString& dir)
{
    chosenHome() = dir.isEmpty() ? QString() : withoutTrailingSeparator(QDir(dir).absolutePath());
}

QString ProgramHome()
{
    const QString& home = chosenHome();
    return home.isEmpty() ? withoutTrailingSeparator(defaultHome()) : home;
}
