#pragma once
// The two measured workloads, each client thread on a connection of its own: point selects by
// primary key (random keys, a prepared statement with a parameter) and single-row inserts, each
// committed on its own (autocommit).
#include "Latencies.h"
#include "Odbc.h"

#include <atomic>
#include <string>

namespace benchtds {

struct Target {
    std::string name;        // "endpoint", "postgresql", ...
    std::string connection;  // a DSN-less ODBC text that opens the benchmark's database
};

enum class Workload { PointSelect, Insert };
const char* workloadName(Workload w);

// Where inserts take their keys from: above every key of the filled table, one counter per
// target so repeated runs never collide.
struct InsertKeys {
    std::atomic<int> next {0};
};

// Creates bench_items and fills it with keys 1..rows.
void createTable(const Environment& env, const Target& target, int rows, InsertKeys& keys);

struct RunSettings {
    Workload workload = Workload::PointSelect;
    int threads = 1;
    double seconds = 10;
    int rows = 100000;  // point selects choose keys in 1..rows
};

// Connects every thread first, then runs them all for settings.seconds.
Summary runWorkload(const Environment& env, const Target& target, const RunSettings& settings,
                    InsertKeys& keys);

}  // namespace benchtds
