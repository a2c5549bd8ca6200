#include "common/ServerLock.h"

#include <QDir>

namespace {

QString LockPath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("QMXCWSrv.lock"));
}

}  // namespace

TServerLock::TServerLock(const QString& programDir) : FFile(LockPath(programDir))
{
    // Only a dead holder makes a lock stale, never its age: a server runs for months.
    FFile.setStaleLockTime(0);
}

bool TServerLock::TryAcquire()
{
    return FFile.tryLock(0);
}

bool ServerRunsOn(const QString& programDir)
{
    QLockFile probe(LockPath(programDir));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}
