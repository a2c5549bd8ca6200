// What a session does while SQLite works or waits: lock waits that end as LOCK_TIMEOUT says,
// statements stopped mid-run when the consumer cancels, and the consumer told when the
// outermost transaction begins or ends.
#include "sqlengine/FlowSignals.h"
#include "sqlengine/Progress.h"
#include "sqlengine/SessionImpl.h"
#include "sqlengine/WriteReleases.h"

#include <sqlite3.h>

namespace sqlengine {

namespace {

// LOCK_TIMEOUT -1 waits this long: a client left inside a transaction must not hold the
// console's statements for ever.
constexpr std::chrono::milliseconds kDefaultLockWait {15000};
constexpr std::chrono::milliseconds kLockPoll {1};
// Virtual machine steps between two looks at the consumer's cancel, as often as the beat that
// keeps a waiting window alive (Progress.h), which this handler stands in for meanwhile.
constexpr int kProgressSteps = 4000;

bool writerRunning(sqlite3* db)
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s) && !sqlite3_stmt_readonly(s))
            return true;
    }
    return false;
}

}  // namespace

// Installed while a batch streams to a consumer; the link's plain busy timeout serves the rest.
void SessionImpl::installWaitHandlers()
{
    interrupted_ = false;
    sqlite3_busy_handler(link_.handle(), &SessionImpl::lockWait, this);
    sqlite3_progress_handler(link_.handle(), kProgressSteps, &SessionImpl::progress, this);
}

void SessionImpl::removeWaitHandlers()
{
    beatWhileWorking(link_.handle());
    sqlite3_busy_timeout(link_.handle(), int(kDefaultLockWait.count()));
}

bool SessionImpl::cancelWanted()
{
    if (out_ && out_->cancelRequested())
        interrupted_ = true;
    return interrupted_;
}

int SessionImpl::lockWait(void* self, int attempts)
{
    auto& s = *static_cast<SessionImpl*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0)
        s.lockWaitStart_ = now;
    if (s.cancelWanted())
        return 0;
    const auto limit = s.options_.lockTimeout < 0
                           ? kDefaultLockWait
                           : std::chrono::milliseconds(s.options_.lockTimeout);
    if (now - s.lockWaitStart_ >= limit)
        return 0;  // SQLITE_BUSY: error 1222
    // A commit of this process since the last look: try again at once. Else wait for one, or
    // look again after a poll for writers of other processes.
    const std::uint64_t released = writeReleases();
    if (attempts > 0 && released != s.releasesSeen_) {
        s.releasesSeen_ = released;
        return 1;
    }
    s.releasesSeen_ = waitForWriteRelease(released, kLockPoll);
    return 1;
}

int SessionImpl::progress(void* self)
{
    auto& s = *static_cast<SessionImpl*>(self);
    beat();
    if (!s.cancelWanted())
        return 0;
    // SQLite undoes the whole transaction, not the statement, when a write inside one is
    // interrupted: such a statement runs to its end and the batch stops after it.
    if (!sqlite3_get_autocommit(s.link_.handle()) && writerRunning(s.link_.handle()))
        return 0;
    return 1;
}

// A statement failed while a cancel was wanted: the batch ends as cancelled, the transaction
// kept unless SQLite lost it.
void SessionImpl::endCancelled()
{
    if (transactionDepth_ > 0 && sqlite3_get_autocommit(link_.handle())) {
        transactionDepth_ = 0;
        forgetAllColumns();
        transactionEnded(EnvironmentChange::Kind::RollbackTransaction);
    }
    throw BatchCancelled {};
}

void SessionImpl::transactionBegun()
{
    ++lastTransactionId_;
    if (out_)
        out_->environmentChange(
            {EnvironmentChange::Kind::BeginTransaction, {}, std::to_string(lastTransactionId_)});
}

void SessionImpl::transactionEnded(EnvironmentChange::Kind how)
{
    if (out_)
        out_->environmentChange({how, std::to_string(lastTransactionId_), {}});
}

}  // namespace sqlengine
