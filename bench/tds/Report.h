#pragma once
// What the benchmark prints: a line per run as it ends, then the targets side by side with the
// ratios of the first to the second.
#include "Contention.h"
#include "Workloads.h"

#include <vector>

namespace benchtds {

struct Cell {
    Workload workload;
    int threads;
    std::vector<Summary> byTarget;  // in the order of the targets
};

void printRun(const Target& target, Workload workload, int threads, const Summary& s);
void printComparison(const std::vector<Target>& targets, const std::vector<Cell>& cells);
void printContention(const Target& target, const ContentionResult& r);

}  // namespace benchtds
