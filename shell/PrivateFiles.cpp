/*
 * Closes files to everyone but their owner: a umask of 077 for what the process creates from now
 * on, and a recursive walk that strips group and other bits from an existing tree, leaving
 * symbolic links as they are and returning each path it changed.
 */
#include "shell/PrivateFiles.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace {

// True when the rights had to change.
bool TakeOthersRights(const QString& path)
{
    struct stat info = {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode)
        || (info.st_mode & 077) == 0)
        return false;
    // Only the owner and special bits are kept, so 0644 becomes 0600 and 0755 becomes 0700.
    return ::chmod(native.constData(), info.st_mode & 07700) == 0;
}

}  // namespace

void CreateFilesOwnerOnly()
{
    ::umask(077);
}

QStringList TightenFolder(const QString& folder)
{
    QStringList changed;
    if (TakeOthersRights(folder))
        changed << folder;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (TakeOthersRights(path))
            changed << path;
    }
    return changed;
}
