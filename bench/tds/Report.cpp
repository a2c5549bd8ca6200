/*
 * Prints each run as one line the moment it ends, then a table with a column group per target and,
 * when there are two or more, the first target's rate and p99 as ratios of the second's with a met
 * or MISSED verdict; contention results get two lines per target.
 */
#include "Report.h"

#include <cstdio>

namespace benchtds {

namespace {

// The aims: the first target's rate at least this share of the second's; p99 at most twice.
double rateAim(Workload w)
{
    // Point selects must at least match the second target's rate; inserts may fall to 80 percent
    // of it.
    return w == Workload::PointSelect ? 1.0 : 0.8;
}
constexpr double kP99Aim = 2.0;

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

void printRun(const Target& target, Workload workload, int threads, const Summary& s)
{
    std::printf("%-11s %-12s %2d clients: %9.0f ops/s  p50 %7.3f ms  p99 %7.3f ms  max %8.2f ms"
                "  errors %lld  (load %.2f)\n",
                target.name.c_str(), workloadName(workload), threads, s.rate(), s.p50Ms, s.p99Ms,
                s.maxMs, static_cast<long long>(s.errors), s.load);
    if (!s.firstError.empty())
        std::printf("            first error: %s\n", s.firstError.c_str());
    // Flushing makes each line appear as its run ends, even when output goes to a pipe or a file.
    std::fflush(stdout);
}

void printComparison(const std::vector<Target>& targets, const std::vector<Cell>& cells)
{
    std::printf("\n%-12s %7s", "workload", "clients");
    for (const Target& t : targets)
        std::printf(" | %-41s", (t.name + ": ops/s  p50 ms  p99 ms (load)").c_str());
    if (targets.size() >= 2)
        std::printf(" | rate ratio (aim)   | p99 ratio (aim <= 2)");
    std::printf("\n");
    for (const Cell& c : cells) {
        std::printf("%-12s %7d", workloadName(c.workload), c.threads);
        for (const Summary& s : c.byTarget)
            std::printf(" | %9.0f %8.3f %8.3f (%5.2f)        ", s.rate(), s.p50Ms, s.p99Ms, s.load);
        // Only the first two targets enter the ratios; any others are shown without one.
        if (c.byTarget.size() >= 2) {
            const Summary& a = c.byTarget[0];
            const Summary& b = c.byTarget[1];
            // A zero denominator gives a ratio of 0, which misses the rate aim but meets the p99
            // aim. Example: 8000 against 10000 ops/s gives 0.80, met for inserts (0.8) but MISSED
            // for point selects (1.0).
            const double rate = b.rate() > 0 ? a.rate() / b.rate() : 0;
            const double p99 = b.p99Ms > 0 ? a.p99Ms / b.p99Ms : 0;
            std::printf(" | %5.2f (>= %.1f) %-6s | %5.2f %-6s", rate, rateAim(c.workload),
                        verdict(rate >= rateAim(c.workload)), p99, verdict(p99 <= kP99Aim));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void printContention(const Target& target, const ContentionResult& r)
{
    std::printf("\n%s: long query (count of 100,000 x %d rows) alone %.2f s; %d ran beside the "
                "short queries\n",
                target.name.c_str(), r.longQueryOuterRows, r.longQuerySeconds, r.longQueriesRun);
    const auto line = [](const char* when, const Summary& s, const LoginTimes& l) {
        std::printf("  %-22s 20 clients: %8.0f ops/s  p50 %7.3f ms  p99 %8.3f ms  max %8.2f ms"
                    "  errors %lld | login p50 %7.2f ms  max %7.2f ms (%d logins)  (load %.2f)\n",
                    when, s.rate(), s.p50Ms, s.p99Ms, s.maxMs, static_cast<long long>(s.errors),
                    l.p50Ms, l.maxMs, l.logins, s.load);
        if (!s.firstError.empty())
            std::printf("    first error: %s\n", s.firstError.c_str());
    };
    line("without the long query", r.alone, r.loginsAlone);
    line("beside the long query", r.beside, r.loginsBeside);
    std::fflush(stdout);
}

}  // namespace benchtds
