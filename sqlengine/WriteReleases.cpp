#include "sqlengine/WriteReleases.h"

#include "sqlengine/GroupFlush.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace sqlengine {

namespace {

// SQLite's default: a log of this many pages is copied back after the commit that reached it.
constexpr int kCheckpointPages = 1000;

struct Releases {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count = 0;
};

Releases& releases()
{
    static Releases r;
    return r;
}

// Called by SQLite after a commit in WAL mode, once the write lock is free again.
int committed(void*, sqlite3* db, const char* schema, int pages)
{
    Releases& r = releases();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.count;
    }
    r.changed.notify_all();
    // the log is written without a flush of its own (synchronous=NORMAL): the commit is
    // reported only once a flush shared with the other writers has it on the disk
    sqlite3_file* log = nullptr;
    const char* file = sqlite3_db_filename(db, schema);
    if (file && *file
        && sqlite3_file_control(db, schema, SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log
        && log->pMethods) {
        auto flush = [log] { return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK; };
        if (!flushLogShared(std::string(file) + "-wal", flush))
            return SQLITE_IOERR_FSYNC;
    }
    if (pages >= kCheckpointPages)
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace

std::uint64_t writeReleases()
{
    Releases& r = releases();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.count;
}

std::uint64_t waitForWriteRelease(std::uint64_t seen, std::chrono::microseconds longest)
{
    Releases& r = releases();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait_for(lock, longest, [&] { return r.count != seen; });
    return r.count;
}

void watchWriteReleases(sqlite3* db)
{
    sqlite3_wal_hook(db, &committed, nullptr);
}

}  // namespace sqlengine
