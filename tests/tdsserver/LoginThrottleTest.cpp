// Failed logins slowed per address, on a clock the test moves: no test here waits.
#include "tdsserver/LoginThrottle.h"
#include "tdsserver/ThrottledBackend.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tds;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// now starts at the clock's epoch and moves only when a test sets it. function captures this, so
// the clock must outlive any throttle built from it.
struct FakeClock {
    LoginThrottle::Clock::time_point now {};
    LoginThrottle::Now function()
    {
        return [this] { return now; };
    }
};

struct ThrottleFixture : ::testing::Test {
    FakeClock clock;
    // clock is declared before throttle, so it is built first, and the captured clock exists
    // whenever throttle asks the time.
    LoginThrottle throttle {ThrottlePolicy {}, clock.function()};

    void fail(const std::string& address, int times)
    {
        for (int i = 0; i < times; ++i) {
            // Before each failure the clock moves to the address's turn, as a client that waits
            // out its delay would. std::max keeps the clock from going backwards when the turn is
            // already past.
            clock.now = std::max(clock.now, throttle.turn(address));
            throttle.failed(address);
        }
    }
};

// Counts every open call. A password other than "right" throws login error 18456. failDatabase
// throws 4060. Success returns nullptr because no test uses the session.
class CountingBackend : public Backend {
public:
    std::unique_ptr<BackendSession> open(const std::string&, const std::string& password,
                                         const std::string&) override
    {
        ++opened;
        if (password != "right")
            throw sqlengine::SqlError(18456, "Login failed for user 'sa'.", 14);
        if (failDatabase)
            throw sqlengine::SqlError(4060, "Cannot open database.", 11);
        return nullptr;
    }
    int opened = 0;
    bool failDatabase = false;
};

}  // namespace

TEST_F(ThrottleFixture, DelaysGrowAfterTheFreeFailuresUpToTheCap)
{
    // The delay before the next answer after n failures in a row.
    const std::pair<int, milliseconds> steps[]
        = {{1, 0ms},    {2, 0ms},     {3, 1000ms},  {4, 2000ms},  {5, 4000ms},
           {6, 8000ms}, {7, 16000ms}, {8, 30000ms}, {9, 30000ms}, {20, 30000ms}};
    int failures = 0;
    for (const auto& [after, delay] : steps) {
        // Adds only the failures needed to reach the next cumulative count, for example from 7 to
        // 8 one more.
        fail("10.0.0.9", after - failures);
        failures = after;
        EXPECT_EQ(throttle.delayFor("10.0.0.9"), delay) << after << " failures";
    }
}

TEST_F(ThrottleFixture, OtherAddressesNeverWait)
{
    fail("10.0.0.9", 6);
    EXPECT_GT(throttle.delayFor("10.0.0.9"), 0ms);
    // An address with no failures gets its turn now.
    EXPECT_EQ(throttle.turn("10.0.0.10"), clock.now);
    EXPECT_EQ(throttle.delayFor("::1"), 0ms);
}

TEST_F(ThrottleFixture, ASuccessClearsTheAddress)
{
    fail("10.0.0.9", 5);
    throttle.succeeded("10.0.0.9");
    EXPECT_EQ(throttle.delayFor("10.0.0.9"), 0ms);
    fail("10.0.0.9", 2);
    EXPECT_EQ(throttle.delayFor("10.0.0.9"), 0ms);
}

TEST_F(ThrottleFixture, FailuresFarApartAreForgotten)
{
    fail("10.0.0.9", 2);
    // After a 61 s gap the two earlier failures no longer count, so two more still leave no delay.
    clock.now += 61s;
    fail("10.0.0.9", 2);
    EXPECT_EQ(throttle.delayFor("10.0.0.9"), 0ms);
    fail("10.0.0.9", 3);
    // The three failures just made would give a delay, but it reads zero 120 s later.
    clock.now += 120s;
    EXPECT_EQ(throttle.delayFor("10.0.0.9"), 0ms);
}

TEST_F(ThrottleFixture, AttemptsOverManyConnectionsQueueBehindOneAnother)
{
    fail("10.0.0.9", 3);
    const auto start = clock.now;
    // Five connections ask at once: their turns are spaced, not handed out together.
    std::vector<LoginThrottle::Clock::time_point> turns;
    // After three failures the delay is 1 s. Each call reserves the next slot, so the five turns
    // fall at start+1 s, +2 s, +3 s, +4 s and +5 s.
    for (int i = 0; i < 5; ++i)
        turns.push_back(throttle.turn("10.0.0.9"));
    EXPECT_EQ(turns[0], start + 1s);
    for (std::size_t i = 1; i < turns.size(); ++i)
        EXPECT_EQ(turns[i] - turns[i - 1], 1s) << i;
}

TEST_F(ThrottleFixture, KeepsABoundedNumberOfAddresses)
{
    ThrottlePolicy policy;
    // With room for three addresses, ten addresses failing 1 ms apart push out the oldest and keep
    // the newest.
    policy.addressesKept = 3;
    LoginThrottle small(policy, clock.function());
    for (int a = 0; a < 10; ++a) {
        clock.now += 1ms;
        for (int i = 0; i < 3; ++i)
            small.failed("10.0.1." + std::to_string(a));
    }
    EXPECT_EQ(small.delayFor("10.0.1.0"), 0ms);  // forgotten, the oldest
    EXPECT_GT(small.delayFor("10.0.1.9"), 0ms);
}

TEST_F(ThrottleFixture, TheBackendCountsWrongPasswordsOnly)
{
    // The fake clock stands at the steady clock's epoch: every turn is long past, no wait.
    CountingBackend inner;
    ThrottledBackend backend(inner, throttle, "10.0.0.9");
    for (int i = 0; i < 4; ++i)
        EXPECT_THROW(backend.open("sa", "wrong", "master"), sqlengine::SqlError);
    // Each attempt reaches the inner backend; none is refused outright.
    EXPECT_EQ(inner.opened, 4);
    EXPECT_GT(throttle.delayFor("10.0.0.9"), 0ms);

    inner.failDatabase = true;
    EXPECT_THROW(backend.open("sa", "right", "missing"), sqlengine::SqlError);
    // Error 4060 with the right password neither clears the address nor is shown here to add a
    // failure.
    EXPECT_GT(throttle.delayFor("10.0.0.9"), 0ms);  // a missing database is no guess
    inner.failDatabase = false;
    EXPECT_NO_THROW(backend.open("sa", "right", "master"));
    // A full success clears the address.
    EXPECT_EQ(throttle.delayFor("10.0.0.9"), 0ms);
}

TEST(LoginThrottle, StoppingAnswersAHeldLoginAtOnce)
{
    LoginThrottle throttle;
    bool waited = true;
    // The held login waits up to an hour. stop must end the wait at once with false.
    std::thread held([&] { waited = throttle.waitUntil(LoginThrottle::Clock::now() + 1h); });
    throttle.stop();
    held.join();
    EXPECT_FALSE(waited);
    // While stopped, a new wait also returns false immediately, whichever came first: the wait or
    // stop.
    EXPECT_FALSE(throttle.waitUntil(LoginThrottle::Clock::now() + 1h));
    throttle.resume();
    // After resume, a wait for a time already reached returns true.
    EXPECT_TRUE(throttle.waitUntil(LoginThrottle::Clock::now()));
}
