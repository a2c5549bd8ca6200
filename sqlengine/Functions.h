#pragma once
// T-SQL built-in functions that SQLite lacks or defines differently, registered per connection.
// A function fails with a message "#<number>#<text>" that the executor turns into a SqlError.
#include "sqlengine/DateText.h"

#include <string>

struct sqlite3;

namespace sqlengine {

// dateOrder, owned by the caller, is read each time a function converts a date text.
void registerTsqlFunctions(sqlite3* db, const DateOrder* dateOrder);

// Reads back the SQL Server error number put into a function error message; 0 when none.
int embeddedErrorNumber(const std::string& message, std::string& text);

// T-SQL LIKE: % _ [abc] [a-z] [^x], letter case ignored (ASCII).
bool likeMatches(const std::string& text, const std::string& pattern);

}  // namespace sqlengine
