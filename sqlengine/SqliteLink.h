#pragma once
// One SQLite connection with a cache of prepared statements and SQL Server style errors.
#include "sqlengine/Engine.h"

#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlengine {

// What a failing statement was working on, to name it in the error text.
struct ErrorContext {
    std::string schema;
    std::string table;
    std::string database;
    bool isUpdate = false;
};

class SqliteLink {
public:
    SqliteLink();
    ~SqliteLink();
    SqliteLink(const SqliteLink&) = delete;
    SqliteLink& operator=(const SqliteLink&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs SQL without results (pragmas, DDL, attach); SqlError on failure.
    void exec(const std::string& sql, const ErrorContext& context = {});
    // A prepared statement kept for reuse; owned by the link.
    sqlite3_stmt* cached(const std::string& sql, const ErrorContext& context = {});
    void clearCache();

    SqlError error(int rc, const ErrorContext& context) const;
    SqlError error(int rc, const std::string& message, const ErrorContext& context) const;

private:
    std::string uniqueViolation(const std::string& columns, const ErrorContext& context, int& number) const;

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// Resets a statement and its bindings when leaving a scope.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse();
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* s_;
};

Value columnValue(sqlite3_stmt* s, int column);
void bindValue(sqlite3_stmt* s, int index, const Value& v);

}  // namespace sqlengine
