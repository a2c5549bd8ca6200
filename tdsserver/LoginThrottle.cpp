/*
 * Keeps one failure record per address in a map under one mutex. failed() counts failures and
 * pushes the earliest next answer later; turn() hands out answer times and moves that point on by
 * the current delay; succeeded() drops the record. current() forgets records lazily, once the last
 * failure is outside the window and the pending turn has passed. waitUntil and stop share the
 * mutex and condition variable, so a stopping endpoint wakes every sleeper.
 */
#include "tdsserver/LoginThrottle.h"

#include <algorithm>

namespace tds {

using std::chrono::milliseconds;

LoginThrottle::LoginThrottle(ThrottlePolicy policy, Now now) : policy_(policy), now_(std::move(now))
{
}

milliseconds LoginThrottle::delayOf(const Record& record) const
{
    // With the defaults, the third failure gives over 0 and 1000 ms, the fourth 2000 and the fifth
    // 4000, up to 30000. The loop stops at the cap, so the doubling cannot overflow.
    const int over = record.failures - policy_.freeFailures;
    if (over < 0)
        return milliseconds(0);
    milliseconds delay = policy_.firstDelay;
    for (int i = 0; i < over && delay < policy_.longestDelay; ++i)
        delay *= 2;
    return std::min(delay, policy_.longestDelay);
}

// The address's record with failures outside the window forgotten; null when it has none.
LoginThrottle::Record* LoginThrottle::current(const std::string& address, Clock::time_point now)
{
    const auto it = records_.find(address);
    if (it == records_.end())
        return nullptr;
    // Both conditions must hold: a record whose turn still lies ahead is kept even past the
    // window, so queued answers keep their spacing.
    if (now - it->second.lastFailure > policy_.window && now >= it->second.nextTurn) {
        records_.erase(it);
        return nullptr;
    }
    return &it->second;
}

LoginThrottle::Clock::time_point LoginThrottle::turn(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    Record* record = current(address, now);
    if (!record || record->failures < policy_.freeFailures)
        return now;
    // Turns queue: with nextTurn at t+1s and a 1 s delay, two calls at t get t+1s and then t+2s.
    const Clock::time_point when = std::max(now, record->nextTurn);
    record->nextTurn = when + delayOf(*record);
    return when;
}

void LoginThrottle::failed(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    Record* record = current(address, now);
    if (!record) {
        if (records_.size() >= policy_.addressesKept)
            forgetOldest();
        record = &records_[address];
        record->nextTurn = now;
    }
    ++record->failures;
    record->lastFailure = now;
    if (record->failures >= policy_.freeFailures)
        record->nextTurn = std::max(record->nextTurn, now + delayOf(*record));
}

void LoginThrottle::succeeded(const std::string& address)
{
    std::lock_guard lock(mutex_);
    records_.erase(address);
}

milliseconds LoginThrottle::delayFor(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    const Record* record = current(address, now);
    if (!record || record->failures < policy_.freeFailures)
        return milliseconds(0);
    // Rounded up, so a remaining wait of 0.1 ms reports as 1 ms rather than 0.
    return std::chrono::ceil<milliseconds>(std::max(now, record->nextTurn) - now);
}

void LoginThrottle::forgetOldest()
{
    const auto oldest
        = std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
              return a.second.lastFailure < b.second.lastFailure;
          });
    if (oldest != records_.end())
        records_.erase(oldest);
}

bool LoginThrottle::waitUntil(Clock::time_point when)
{
    std::unique_lock lock(mutex_);
    // wait_until returns the predicate's value, which is true only once stop() has been called; if
    // stopping_ is already set it returns at once.
    return !stopped_.wait_until(lock, when, [this] { return stopping_; });
}

void LoginThrottle::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
}

void LoginThrottle::resume()
{
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

}  // namespace tds
