#include "Contention.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace benchtds {

namespace {

std::string longQuery(int outerRows)
{
    return "SELECT COUNT(*) FROM bench_items a CROSS JOIN bench_items b WHERE b.id <= "
           + std::to_string(outerRows);
}

double secondsOf(Connection& c, const std::string& sql)
{
    const Clock::time_point begin = Clock::now();
    c.scalar(sql);
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// The outer row count that makes the long query take about aim seconds alone.
int calibrate(const Environment& env, const Target& target, double aim, int rows, double& seconds)
{
    Connection c(env, target.connection);
    int outer = 16;
    for (;;) {
        seconds = secondsOf(c, longQuery(outer));
        if (seconds >= aim * 0.75 || outer >= rows)
            return outer;
        const double factor = seconds > 0.05 ? aim / seconds : 16.0;
        outer = std::min(rows, int(double(outer) * std::clamp(factor, 1.5, 16.0)));
    }
}

// Opens a new connection every half second until stopped.
class LoginProbe {
public:
    LoginProbe(const Environment& env, const Target& target)
        : thread_([this, &env, &target] { probe(env, target); })
    {
    }
    ~LoginProbe() { stop(); }
    LoginProbe(const LoginProbe&) = delete;
    LoginProbe& operator=(const LoginProbe&) = delete;

    LoginTimes stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        LoginTimes t;
        std::sort(micros_.begin(), micros_.end());
        t.logins = int(micros_.size());
        if (!micros_.empty()) {
            t.p50Ms = double(micros_[micros_.size() / 2]) / 1000.0;
            t.maxMs = double(micros_.back()) / 1000.0;
        }
        return t;
    }

private:
    void probe(const Environment& env, const Target& target)
    {
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const Clock::time_point begin = Clock::now();
            try {
                Connection c(env, target.connection);
                micros_.push_back(microsSince(begin));
            } catch (const std::exception&) {
                micros_.push_back(std::int64_t(1e9));  // a failed login counts as the worst
            }
        }
    }

    std::atomic<bool> stopping_ {false};
    std::vector<std::int64_t> micros_;
    std::thread thread_;
};

// Runs the long query again and again on a connection of its own until stopped.
class LongQueryLoop {
public:
    LongQueryLoop(const Environment& env, const Target& target, std::string sql)
        : connection_(env, target.connection),
          sql_(std::move(sql)),
          thread_([this] { loop(); })
    {
    }
    ~LongQueryLoop() { stop(); }
    LongQueryLoop(const LongQueryLoop&) = delete;
    LongQueryLoop& operator=(const LongQueryLoop&) = delete;

    // Waits for the query under way; how many ran.
    int stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        return runs_;
    }

private:
    void loop()
    {
        while (!stopping_) {
            try {
                connection_.scalar(sql_);
                ++runs_;
            } catch (const std::exception&) {
                return;
            }
        }
    }

    Connection connection_;
    std::string sql_;
    std::atomic<bool> stopping_ {false};
    int runs_ = 0;
    std::thread thread_;
};

}  // namespace

ContentionResult measureContention(const Environment& env, const Target& target,
                                   const ContentionSettings& settings)
{
    ContentionResult r;
    const int outer
        = calibrate(env, target, settings.longQueryAim, settings.rows, r.longQuerySeconds);
    r.longQueryOuterRows = outer;
    RunSettings shortQueries;
    shortQueries.workload = Workload::PointSelect;
    shortQueries.threads = settings.shortClients;
    shortQueries.seconds = settings.seconds;
    shortQueries.rows = settings.rows;
    InsertKeys unused;
    {
        LoginProbe probe(env, target);
        r.alone = runWorkload(env, target, shortQueries, unused);
        r.loginsAlone = probe.stop();
    }
    LongQueryLoop longQueries(env, target, longQuery(outer));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the long query is under way
    {
        LoginProbe probe(env, target);
        r.beside = runWorkload(env, target, shortQueries, unused);
        r.loginsBeside = probe.stop();
    }
    r.longQueriesRun = longQueries.stop();
    return r;
}

}  // namespace benchtds
