#pragma once
// Progress of long statements (BACKUP, RESTORE) run on this thread, in percent. Backends
// that cannot tell report nothing.
#include <functional>

namespace dataaccess {

using PercentFn = std::function<void(int percent)>;

// While alive, long statements run on the calling thread report each new percent to report.
class StatementProgress {
public:
    explicit StatementProgress(PercentFn report);
    ~StatementProgress();
    StatementProgress(const StatementProgress&) = delete;
    StatementProgress& operator=(const StatementProgress&) = delete;
};

}  // namespace dataaccess
