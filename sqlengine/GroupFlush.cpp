#include "sqlengine/GroupFlush.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace sqlengine {

namespace {

struct LogFlushes {
    std::mutex mutex;
    std::condition_variable flushed;
    std::uint64_t requests = 0;  // callers so far
    std::uint64_t covered = 0;   // callers whose writes the last finished flush covered
    // the callers the last failed flush should have covered: (failedAfter, failedUpTo]
    std::uint64_t failedAfter = 0;
    std::uint64_t failedUpTo = 0;
    bool flushing = false;
};

LogFlushes& flushesOf(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<LogFlushes>> logs;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<LogFlushes>& log = logs[name];
    if (!log)
        log = std::make_unique<LogFlushes>();
    return *log;
}

}  // namespace

bool flushLogShared(const std::string& logName, const std::function<bool()>& flush)
{
    LogFlushes& f = flushesOf(logName);
    std::unique_lock<std::mutex> lock(f.mutex);
    const std::uint64_t mine = ++f.requests;
    while (f.covered < mine) {
        if (f.flushing) {
            f.flushed.wait(lock);
            continue;
        }
        // this flush covers every caller so far, this one included
        f.flushing = true;
        const std::uint64_t upTo = f.requests;
        lock.unlock();
        const bool ok = flush();
        lock.lock();
        f.flushing = false;
        if (!ok) {
            f.failedAfter = f.covered;
            f.failedUpTo = upTo;
        }
        f.covered = upTo;
        f.flushed.notify_all();
    }
    return mine <= f.failedAfter || mine > f.failedUpTo;
}

}  // namespace sqlengine
