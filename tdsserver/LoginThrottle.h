#pragma once
// Failed logins slowed per client address: after a few failures within a while, each further
// login from that address is answered only when its turn comes, the turns spaced by a delay
// that doubles with every failure up to a cap. A success clears the address. Other addresses
// never wait, and attempts over many connections at once queue behind one another.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tds {

struct ThrottlePolicy {
    int freeFailures = 3;                         // failures within the window that cost nothing
    std::chrono::seconds window {60};             // failures older than this are forgotten
    std::chrono::milliseconds firstDelay {1000};  // the delay after the free failures
    std::chrono::milliseconds longestDelay {30000};
    std::size_t addressesKept = 4096;  // the oldest is forgotten past this
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit LoginThrottle(ThrottlePolicy policy = {}, Now now = Clock::now);

    // The time at which a login from the address may be answered, that turn taken.
    Clock::time_point turn(const std::string& address);
    void failed(const std::string& address);
    void succeeded(const std::string& address);

    // Waits until the time (from turn()); false when stop() came first.
    bool waitUntil(Clock::time_point when);
    // Wakes every waiter, and refuses to wait from then on (the endpoint stops)...
    void stop();
    // ...until it starts again.
    void resume();

    // The delay the address's next turn would cost, for tests and the log.
    std::chrono::milliseconds delayFor(const std::string& address);

private:
    struct Record {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point nextTurn;
    };

    std::chrono::milliseconds delayOf(const Record& record) const;
    Record* current(const std::string& address, Clock::time_point now);
    void forgetOldest();

    ThrottlePolicy policy_;
    Now now_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace tds
