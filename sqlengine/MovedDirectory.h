#pragma once
#include <string>

struct sqlite3;

namespace sqlengine {

// A data directory moved or copied as a whole still names its files, in its catalog, at the
// place it was made. Opened elsewhere, the catalog's paths of files inside that old place are
// rewritten to the same names inside dataDir, once, so that everything reading the catalog
// (the engine and master..sysdatabases alike) gets usable absolute paths; files placed
// outside it keep their paths.
void followMovedDataDirectory(sqlite3* master, const std::string& dataDir);

// `path` with the leading `oldDir` replaced by `newDir`; unchanged when it lies outside oldDir.
std::string pathFollowingDirectory(const std::string& path, const std::string& oldDir,
                                   const std::string& newDir);

}  // namespace sqlengine
