/*
 * Installs a handler in the engine that turns progress into percent and passes each new value to
 * report; the destructor removes it. An empty report installs nothing.
 */
#include "dataaccess/StatementProgress.h"

#include "sqlengine/Engine.h"

namespace dataaccess {

StatementProgress::StatementProgress(PercentFn report)
{
    if (!report)
        return;
    sqlengine::setProgressHandler(
        [report = std::move(report), last = -1](std::uint64_t done, std::uint64_t total) mutable {
            // Repeated percents are dropped: 1 of 300 and 2 of 300 both give 0, which is reported
            // once, since last starts at -1.
            const int percent = int(done * 100 / total);
            if (percent != last)
                report(last = percent);
        });
}

// The handler is cleared even if none was installed.
StatementProgress::~StatementProgress()
{
    sqlengine::setProgressHandler({});
}

}  // namespace dataaccess
