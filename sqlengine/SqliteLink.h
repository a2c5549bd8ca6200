#pragma once
// One SQLite connection with a cache of prepared statements and SQL Server style errors.
#include "sqlengine/DateText.h"
#include "sqlengine/Engine.h"
#include "sqlengine/SqliteStatement.h"

#include <string>
#include <unordered_map>

struct sqlite3;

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
    // A prepared statement kept for reuse; owned by the link, valid until clearCache.
    SqliteStatement& cached(const std::string& sql, const ErrorContext& context = {});
    // A statement for one use, failing as the link's statements do.
    SqliteStatement prepare(const std::string& sql, const ErrorContext& context = {});
    void clearCache();

    // SET DATEFORMAT: how the engine's functions read numeric date texts on this connection.
    DateOrder dateOrder() const { return dateOrder_; }
    void setDateOrder(DateOrder order) { dateOrder_ = order; }

    SqlError error(int rc, const ErrorContext& context) const;
    SqlError error(int rc, const std::string& message, const ErrorContext& context) const;
    // Whether the last error mapped was SQLite's busy: a lock held by another connection.
    bool lastErrorWasBusy() const { return busy_; }

private:
    SqlError uniqueViolation(const std::string& columns, const ErrorContext& context,
                             int extended) const;

    sqlite3* db_ = nullptr;
    DateOrder dateOrder_ = DateOrder::Mdy;  // us_english
    std::unordered_map<std::string, SqliteStatement> cache_;
    mutable bool busy_ = false;
};

}  // namespace sqlengine
