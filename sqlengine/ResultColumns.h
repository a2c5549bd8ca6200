#pragma once
// What a client is told about the columns of a result set: SQL Server types, lengths and
// nullability, and for plain table columns where they come from.
#include "sqlengine/BatchStream.h"
#include "sqlengine/SqlTypes.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace sqlengine {

// A column of the given SQL Server type (length, precision and scale as sys.columns gives them).
ColumnInfo columnOfType(const std::string& name, const SqlType& type);

// The type a value of unknown origin is reported as.
SqlType typeOfValue(const Value& v);

// The columns of a stepped or fresh statement. A column's type comes from, in order: the type
// the translator knows (known[i]), the declared type of a table column, the first row's value
// (firstRow, when there is one), else varchar. databaseOf maps a SQLite schema name to its
// database. typedByData, when given, tells whether any column's type came from the data (the
// first row or the varchar default), so that the description may differ from run to run.
std::vector<ColumnInfo>
describeColumns(sqlite3_stmt* stmt, const std::vector<std::optional<SqlType>>& known,
                const std::vector<Value>* firstRow,
                std::string (*databaseOf)(const std::string& schema, const void* owner),
                const void* owner, bool* typedByData = nullptr);

}  // namespace sqlengine
