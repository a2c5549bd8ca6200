#pragma once
// What the catalog procedures report: their result columns, ODBC's codes for SQL Server types,
// and the keys and indexes of a table.
#include "sqlengine/ResultColumns.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sqlengine {

ColumnInfo sysname(const char* name, bool nullable = false);
ColumnInfo typed(const char* name, const char* type, int length = -1, bool nullable = true);

// LIKE pattern of a catalog procedure argument; NULL or empty matches all.
bool matchesPattern(const Value& pattern, const std::string& name);

// ODBC's SQL data type for a column type, as sp_columns reports it (ODBC 2: datetime 11).
std::int64_t odbcType(ServerType t);

// A column type with the figures sp_columns, sp_special_columns and sp_sproc_columns give.
struct CatalogType {
    ColumnInfo column;
    std::int64_t odbc = 12;
    std::int64_t precision = 0;  // characters for text, digits for numbers
    std::int64_t length = 0;     // bytes; 2147483647 for max
    bool text = false;
};
CatalogType catalogType(const SqlType& type);

// A primary key, unique constraint or index of a table, its columns in key order.
struct TableKey {
    std::string name;
    bool primary = false;
    bool unique = false;
    std::vector<std::string> columns;
};

// The PRIMARY KEY and UNIQUE constraints a table's stored definition names, in their order.
std::vector<TableKey> constraintKeys(const std::string& tableSql);

}  // namespace sqlengine
