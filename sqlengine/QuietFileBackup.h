#pragma once
// A backup read straight from the database file, without a scratch image, when the file alone
// holds the committed state.
#include "sqlengine/BackupFile.h"

#include <string>

struct sqlite3;

namespace sqlengine {

// Writes the backup of the database open on `source` (a connection of its own, outside any
// transaction) from its file when the write-ahead log can be emptied into it first. False,
// with nothing written, when the log keeps pages (readers or writers are busy on it) or the
// database keeps no log: the caller then copies page by page.
bool backupFromQuietFile(sqlite3* source, const std::string& backupPath,
                         const BackupHeader& header);

}  // namespace sqlengine
