#pragma once
// Sessions of this process that wait for another's write lock are woken when a commit lets it
// go, instead of finding it free only at their next look: with many writers the lock would
// otherwise lie idle between their polls.
#include <chrono>
#include <cstdint>

struct sqlite3;

namespace sqlengine {

// How many commits on watched links have let their write lock go so far.
std::uint64_t writeReleases();
// Returns the count once it differs from seen, or after longest at the latest.
std::uint64_t waitForWriteRelease(std::uint64_t seen, std::chrono::microseconds longest);
// Counts the link's commits; checkpoints its logs as SQLite's own hook would.
void watchWriteReleases(sqlite3* db);

}  // namespace sqlengine
