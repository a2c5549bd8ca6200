/*
 * Works out the program directory on each call. It uses the path given to SetProgramHome if there
 * is one. Otherwise it picks a default according to whether ../share/qmxcwsrv exists beside the
 * executable. SetProgramHome must run before callers rely on ProgramHome, since the chosen path is
 * kept in one function-local static. Shipped-file lookup, subfolders and unique temp names all
 * build on ProgramHome.
 */
#include "common/ProgramHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString& chosenHome()
{
    // Initialised on first use. Empty means the default is in effect.
    static QString home;
    return home;
}

QString withoutTrailingSeparator(QString path)
{
    path = QDir::cleanPath(path);
    // The size > 1 test keeps a root "/" intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString executableDir()
{
    // Before the application object exists, the current directory takes the executable's folder's
    // place.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

QString installedDataDir()
{
    return executableDir() + QStringLiteral("/../share/qmxcwsrv");
}

// An installed executable sits in a system folder with its shipped files in ../share; its
// data goes to the user's own data folder instead. A build keeps everything together.
QString defaultHomePath()
{
    const QString exeDir = executableDir();
    if (!QFileInfo(installedDataDir()).isDir())
        return exeDir;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base
        = dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome;
    return base + QStringLiteral("/qmxcwsrv");
}

QString defaultHome()
{
    const QString home = defaultHomePath();
    if (home == executableDir())
        return home;
    // Only the user data folder is created and narrowed to owner read, write and search on each
    // call. The executable's folder is left untouched.
    QDir().mkpath(home);
    QFile::setPermissions(home,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

// A path exists there, a dangling link included.
bool SomethingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The path is free now: nothing was there, or what was there has been removed.
bool MakeFree(const QString& path)
{
    // A dangling link counts as present and is removed like a file.
    return !SomethingAt(path) || QFile::remove(path);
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

QString DefaultProgramHomeUncreated()
{
    return withoutTrailingSeparator(defaultHomePath());
}

bool IsInstalledProgram()
{
    return QFileInfo(installedDataDir()).isDir();
}

QString ShippedFilePath(const QString& fileName)
{
    const QString inHome = ProgramHome() + QLatin1Char('/') + fileName;
    const QStringList candidates = {
        inHome,
        executableDir() + QLatin1Char('/') + fileName,
        installedDataDir() + QLatin1Char('/') + fileName,
    };
    for (const QString& candidate : candidates) {
        // The first regular file found wins, searched in order: program directory, executable
        // folder, installed data folder.
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return inHome;
}

QString GetProgramDir(const QString& subDir)
{
    const QString home = QDir::toNativeSeparators(ProgramHome());
    const QString dir = home.endsWith(QDir::separator()) ? home : home + QDir::separator();
    if (subDir.isEmpty())
        return dir;
    const QString sub = dir + subDir;
    QDir().mkpath(sub);
    // Empty when mkpath fails or something that is not a folder already holds the name.
    if (!QFileInfo(sub).isDir())
        return QString();
    return sub + QDir::separator();
}

QString GetUniqueTempFile(const QString& fileName)
{
    const QString tempDir = GetProgramDir(QStringLiteral("Temp"));
    const QString first = tempDir + fileName;
    if (MakeFree(first))
        return first;

    // The name is split at the first dot: "a.tar.gz" tries "a1.tar.gz", "a2.tar.gz", and so on.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    // The loop ends only at a free name, so n rises until one is found.
    for (qint64 n = 1;; ++n) {
        const QString candidate = tempDir + base + QString::number(n) + ext;
        if (MakeFree(candidate))
            return candidate;
    }
}
