#pragma once
// Latency samples of one run and what is reported of them.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace benchtds {

using Clock = std::chrono::steady_clock;

// Microseconds since start.
inline std::int64_t microsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

struct Summary {
    std::int64_t operations = 0;
    std::int64_t errors = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double load = 0;  // the machine's one-minute load average at the end
    std::string firstError;

    double rate() const { return seconds > 0 ? double(operations) / seconds : 0; }
};

// samples: microseconds, in any order (they are sorted).
Summary summarize(std::vector<std::int64_t> samples, double seconds);

// The one-minute load average of /proc/loadavg.
double loadAverage();

}  // namespace benchtds
