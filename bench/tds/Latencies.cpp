/*
 * Turns one run's microsecond samples into a Summary: summarize sorts them, reads p50 and p99 by
 * rank, takes the largest as max and adds the current load average.
 */
#include "Latencies.h"

#include <algorithm>
#include <fstream>

namespace benchtds {

namespace {

double percentileMs(const std::vector<std::int64_t>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    // The rank is fraction times count, floored and capped at the last index: 200 samples at 0.99
    // give index 198.
    const auto at = std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())));
    return double(sorted[at]) / 1000.0;
}

}  // namespace

Summary summarize(std::vector<std::int64_t> samples, double seconds)
{
    std::sort(samples.begin(), samples.end());
    Summary s;
    s.operations = std::int64_t(samples.size());
    s.seconds = seconds;
    s.p50Ms = percentileMs(samples, 0.50);
    s.p99Ms = percentileMs(samples, 0.99);
    s.maxMs = samples.empty() ? 0 : double(samples.back()) / 1000.0;
    s.load = loadAverage();
    return s;
}

double loadAverage()
{
    std::ifstream f("/proc/loadavg");
    double load = 0;
    f >> load;
    return load;
}

}  // namespace benchtds
