#pragma once
// A running server holds a lock file in its program directory, so that the command line can
// tell that account sets must not be changed under it. A crashed server leaves a stale lock
// that the next check clears.
#include <QLockFile>
#include <QString>

class TServerLock {
public:
    explicit TServerLock(const QString& programDir);
    // False when another process holds it.
    bool TryAcquire();

private:
    QLockFile FFile;
};

bool ServerRunsOn(const QString& programDir);
