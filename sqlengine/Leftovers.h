#pragma once

#include <chrono>
#include <string>

namespace sqlengine {

// Removes what a killed restore or swap leaves in a data directory (a file named
// "<name>.restore-", ".new-" or ".old-" followed by twelve hex digits) once it has not changed
// for `minAge`, so that a process still at work keeps its files.
void removeStaleLeftovers(const std::string& dataDir, std::chrono::seconds minAge);

}  // namespace sqlengine
