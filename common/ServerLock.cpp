#include "common/ServerLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QString LockPath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("QMXCWSrv.lock"));
}

// A holder killed between creating the file and writing its process id leaves a file that
// names nobody, which Qt never calls stale without a stale time. A live holder keeps the file's
// native lock from the moment it creates it, so removeStaleLockFile takes only a dead one's; the
// age spares a holder caught between those two steps.
constexpr qint64 NamelessLockAgeMs = 2000;

bool TryLockClearingNameless(QLockFile& file, const QString& path)
{
    if (file.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString app;
    if (file.error() != QLockFile::LockFailedError || file.getLockInfo(&pid, &host, &app))
        return false;
    const QDateTime written = QFileInfo(path).lastModified();
    if (!written.isValid() || written.msecsTo(QDateTime::currentDateTime()) < NamelessLockAgeMs)
        return false;
    return file.removeStaleLockFile() && file.tryLock(0);
}

}  // namespace

TServerLock::TServerLock(const QString& programDir) : FPath(LockPath(programDir)), FFile(FPath)
{
    // Only a dead holder makes a lock stale, never its age: a server runs for months.
    FFile.setStaleLockTime(0);
}

bool TServerLock::TryAcquire()
{
    return TryLockClearingNameless(FFile, FPath);
}

bool ServerRunsOn(const QString& programDir)
{
    const QString path = LockPath(programDir);
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (TryLockClearingNameless(probe, path)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}
