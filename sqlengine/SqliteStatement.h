#pragma once
// The one owner of a prepared SQLite statement: prepare is checked, finalize is automatic,
// and a failing step becomes the SqlError that the owner's failure map gives.
#include "sqlengine/Engine.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlengine {

// Turns a failing SQLite call on db into the error to raise.
using SqliteFailureMap = SqlError (*)(sqlite3* db, int rc);

// 1222 for a lock, 701 for memory, otherwise 823 with SQLite's text.
SqlError sqliteFailure(sqlite3* db, int rc);

enum class StatementLife { OneShot, Persistent };

class SqliteStatement {
public:
    // Prepares sql; throws map(db, rc) on failure, and 102 when sql holds no statement.
    SqliteStatement(sqlite3* db, std::string_view sql, SqliteFailureMap map = sqliteFailure,
                    StatementLife life = StatementLife::OneShot);
    // As above, with a failure map that needs more than the connection.
    template <typename Map>
    static SqliteStatement prepare(sqlite3* db, std::string_view sql, Map&& map,
                                   StatementLife life = StatementLife::OneShot)
    {
        SqliteStatement s(db);
        if (int rc = s.prepareCode(sql, life))
            throw map(rc);
        return s;
    }
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    // Which preparation this is: no two statements of the process share one.
    std::uint64_t generation() const { return generation_; }
    // How often SQLite prepared it again because a schema it reads changed.
    int reprepares() const;

    // Text and bytes are copied unless the caller keeps them alive until the step (Borrowed).
    enum class Copy { Copied, Borrowed };
    SqliteStatement& bind(int index, std::string_view text, Copy copy = Copy::Copied);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, int value)
    {
        return bind(index, static_cast<std::int64_t>(value));
    }
    SqliteStatement& bindValue(int index, const Value& v);  // text and bytes borrowed

    // True while rows come; a failure throws through the map given at preparation.
    bool step();
    // As step, with a failure map for this use only.
    template <typename Map> bool step(Map&& map)
    {
        int rc = stepCode();
        if (rc == kRow)
            return true;
        if (rc == kDone)
            return false;
        throw map(rc);
    }
    // Back to the start, bindings cleared (a cached statement between uses).
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    std::string text(int column) const;  // NULL reads as ""
    std::int64_t integer(int column) const;
    Value value(int column) const;

private:
    explicit SqliteStatement(sqlite3* db) : db_(db) {}
    int prepareCode(std::string_view sql, StatementLife life);  // 0 or the failing rc
    int stepCode();

    static constexpr int kRow = 100;   // SQLITE_ROW
    static constexpr int kDone = 101;  // SQLITE_DONE

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    SqliteFailureMap map_ = sqliteFailure;
    std::uint64_t generation_ = 0;
};

// Resets a statement when leaving a scope, so a cached one is ready for its next use.
class StatementUse {
public:
    explicit StatementUse(SqliteStatement& s) : s_(s) {}
    ~StatementUse() { s_.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    SqliteStatement& s_;
};

}  // namespace sqlengine
