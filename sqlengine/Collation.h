#pragma once
// The instance collation: letter case ignored (ASCII letters, as SQLite's NOCASE) and the
// shorter text padded with blanks, so 'abc' = 'abc ' as in SQL Server. It replaces NOCASE on a
// connection, so every text column, index and COLLATE NOCASE expression follows it.

struct sqlite3;

namespace sqlengine {

// Compares two UTF-8 texts by the instance collation: <0, 0 or >0.
int compareText(const char* a, int lengthA, const char* b, int lengthB);

void registerInstanceCollation(sqlite3* db);

}  // namespace sqlengine
