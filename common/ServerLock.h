#pragma once
// A running server holds a lock file in its program directory, so that the command line can
// tell that account sets must not be changed under it. A crashed server leaves a stale lock
// that the next check clears, and so is a lock file that names no holder (one killed while it
// made the file) once nobody holds it.
#include <QLockFile>
#include <QString>

class TServerLock {
public:
    explicit TServerLock(const QString& programDir);
    // False when another process holds it.
    bool TryAcquire();

private:
    QString FPath;
    QLockFile FFile;
};

bool ServerRunsOn(const QString& programDir);
