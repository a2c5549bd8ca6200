#pragma once
// Commits made durable together: the sessions' databases write their logs without a flush of
// their own, and each commit then waits for a flush of its log that began after it was
// written. Writers of the same database share one flush instead of queueing one each, as
// a server's group commit does; no commit is reported before its flush has ended.
#include <functional>
#include <string>

namespace sqlengine {

// Runs flush for the log named logName, or joins a flush of it that begins after this call;
// true once what was written to the log before the call is on the disk, false when the flush
// that should have covered it failed.
bool flushLogShared(const std::string& logName, const std::function<bool()>& flush);

}  // namespace sqlengine
