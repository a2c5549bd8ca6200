// Point selects and single-row inserts through ODBC against each target given, then the
// targets side by side; and a long query beside twenty clients of short ones. See README.md.
#include "Contention.h"
#include "Report.h"
#include "Workloads.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace benchtds;

namespace {

// The program's settings as parsed from the command line; targets keep the order given, and the
// first two are compared.
struct Options {
    double seconds = 10;
    int rows = 100000;
    std::vector<int> threads {1, 8, 32};
    std::string database;  // created on each target first, then used
    bool throughput = true;
    bool contention = true;
    std::vector<Target> targets;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: bench_tds [--seconds S] [--rows N] [--threads 1,8,32] [--database NAME]\n"
                 "                 [--only throughput|contention] NAME=ODBC-TEXT...\n"
                 "The first target is compared with the second.\n");
    // Status 2 marks a usage error; main returns 1 for a failure during the run.
    std::exit(2);
}

std::vector<int> parseList(const std::string& text)
{
    std::vector<int> values;
    std::stringstream in(text);
    // "1,8,32" gives {1, 8, 32}; std::stoi throws on an item that is not a number.
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::stoi(item));
    return values;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, or prints usage when none is left.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        // Arguments that do not start with '-' and hold '=' are targets, split at the first '=' so
        // the text may hold more: a=Driver=X;Port=1 gives name a and text Driver=X;Port=1.
        if (arg == "--seconds")
            o.seconds = std::stod(value());
        else if (arg == "--rows")
            o.rows = std::stoi(value());
        else if (arg == "--threads")
            o.threads = parseList(value());
        else if (arg == "--database")
            o.database = value();
        else if (arg == "--only") {
            const std::string part = value();
            // "throughput" keeps only the throughput runs and "contention" only the contention
            // run; any other value turns both off.
            o.throughput = part == "throughput";
            o.contention = part == "contention";
        } else if (const auto eq = arg.find('='); eq != std::string::npos && arg[0] != '-')
            o.targets.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
        else
            usage();
    }
    if (o.targets.empty())
        usage();
    return o;
}

void prepareTarget(const Environment& env, Target& target, const Options& o, InsertKeys& keys)
{
    if (!o.database.empty()) {
        // The temporary connection closes at the end of this statement; the target's text then
        // gains ";Database=NAME", so every later connection, createTable's included, opens the new
        // database.
        Connection(env, target.connection).execute("CREATE DATABASE " + o.database);
        target.connection += ";Database=" + o.database;
    }
    // The timing covers creating and filling the table and checking its count.
    const Clock::time_point begin = Clock::now();
    createTable(env, target, o.rows, keys);
    std::printf("%-11s table of %d rows made in %.1f s\n", target.name.c_str(), o.rows,
                double(microsSince(begin)) / 1e6);
    std::fflush(stdout);
}

std::vector<Cell> measureThroughput(const Environment& env, const Options& o,
                                    std::vector<InsertKeys>& keys)
{
    std::vector<Cell> cells;
    for (const Workload w : {Workload::PointSelect, Workload::Insert}) {
        for (const int threads : o.threads) {
            Cell cell {w, threads, {}};
            // Target after target for each case, so each ratio compares like moments.
            for (std::size_t t = 0; t < o.targets.size(); ++t) {
                RunSettings settings {w, threads, o.seconds, o.rows};
                // Each target has its own InsertKeys, so insert keys keep rising across thread
                // counts on the same target.
                cell.byTarget.push_back(runWorkload(env, o.targets[t], settings, keys[t]));
                printRun(o.targets[t], w, threads, cell.byTarget.back());
            }
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    try {
        Environment env;
        // InsertKeys holds an atomic and cannot be moved, so the vector gets its full size here
        // and never grows.
        std::vector<InsertKeys> keys(o.targets.size());
        for (std::size_t t = 0; t < o.targets.size(); ++t)
            prepareTarget(env, o.targets[t], o, keys[t]);
        if (o.throughput)
            printComparison(o.targets, measureThroughput(env, o, keys));
        // Contention takes the run length and row count from the command line and keeps the
        // defaults for its other settings.
        if (o.contention) {
            ContentionSettings settings;
            settings.seconds = o.seconds;
            settings.rows = o.rows;
            for (const Target& t : o.targets)
                printContention(t, measureContention(env, t, settings));
        }
    } catch (const std::exception& e) {
        // Any exception from setup or measuring ends the program with its message and status 1.
        std::fprintf(stderr, "bench_tds: %s\n", e.what());
        return 1;
    }
    return 0;
}
