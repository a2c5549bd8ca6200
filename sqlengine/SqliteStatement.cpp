/*
 * Wraps one sqlite3_stmt. The constructors prepare it through prepareCode, which stamps each
 * successful preparation with a process-wide generation number, and the destructor and move
 * assignment finalize it. The bind calls return the statement for chaining and do not check
 * SQLite's return codes. step and stepCode report each step to beat() before running it, and any
 * code other than row or done is thrown as the SqlError that the stored failure map builds. The
 * column readers turn the current row into strings, integers or the engine's Value variant.
 */
#include "sqlengine/SqliteStatement.h"

#include "sqlengine/Errors.h"
#include "sqlengine/Progress.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace sqlengine {

// The header copies these two codes into kRow and kDone so its inline step template need not
// include sqlite3.h; this check keeps the copies equal.
static_assert(SQLITE_ROW == 100 && SQLITE_DONE == 101);

// Only the primary code in the low byte picks the error, so extended busy or locked variants still
// map to the lock timeout. With no connection there is no message to read, so the text is fixed.
SqlError sqliteFailure(sqlite3* db, int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return sqlError(Err::LockTimeout);
    case SQLITE_NOMEM:
        return sqlError(Err::OutOfMemory);
    default:
        return sqlError(Err::OsFileError, {db ? sqlite3_errmsg(db) : "out of memory"});
    }
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, SqliteFailureMap map,
                                 StatementLife life)
    : db_(db),
      map_(map)
{
    // prepareCode returns a nonzero rc only for SQLite failures; a text holding no statement
    // throws from inside it.
    if (int rc = prepareCode(sql, life))
        throw map_(db_, rc);
}

int SqliteStatement::prepareCode(std::string_view sql, StatementLife life)
{
    // The persistent flag tells SQLite the statement will be reused many times, as a cached one
    // is.
    unsigned flags = life == StatementLife::Persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    int rc
        = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // Finalize is harmless on a null handle, and nulling stmt_ keeps the destructor from
        // finalizing the same handle again.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return rc;
    }
    // Only blanks or comments: nothing to run, as SQL Server says of an empty tail.
    if (!stmt_)
        throw sqlError(Err::Syntax, {sql.empty() ? std::string_view() : sql.substr(0, 60)});
    // One atomic counter serves every statement in the process, so connections on different
    // threads still never get the same number. Pre-incrementing from 0 gives the first preparation
    // 1, leaving 0 to mean none.
    static std::atomic<std::uint64_t> preparations {0};
    generation_ = ++preparations;
    return 0;
}

int SqliteStatement::reprepares() const
{
    // A rise in this count between two reads means SQLite re-prepared the statement after a schema
    // change.
    return sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

// The moved-from object keeps db_ and generation_ but loses its handle, so its destructor
// finalizes nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      map_(other.map_),
      generation_(other.generation_)
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    // Without this check, self-assignment would finalize the handle and then take it back.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        map_ = other.map_;
        generation_ = other.generation_;
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text, Copy copy)
{
    // SQLITE_STATIC makes SQLite read the caller's bytes at step time, so Borrowed text must
    // outlive the next step; SQLITE_TRANSIENT copies the bytes at bind time.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                      copy == Copy::Copied ? SQLITE_TRANSIENT : SQLITE_STATIC);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindValue(int index, const Value& v)
{
    // Text and blobs are bound SQLITE_STATIC, so v must stay alive until the statement is stepped.
    // Every alternative not listed, including monostate, binds NULL.
    if (auto* i = std::get_if<std::int64_t>(&v))
        sqlite3_bind_int64(stmt_, index, *i);
    else if (auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(stmt_, index, *d);
    else if (auto* t = std::get_if<std::string>(&v))
        sqlite3_bind_text(stmt_, index, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
    else if (auto* b = std::get_if<Blob>(&v))
        sqlite3_bind_blob(stmt_, index, b->bytes.data(), static_cast<int>(b->bytes.size()),
                          SQLITE_STATIC);
    else
        sqlite3_bind_null(stmt_, index);
    return *this;
}

int SqliteStatement::stepCode()
{
    // Many short statements beat too, not only one long enough for the library's count.
    beat();
    return sqlite3_step(stmt_);
}

bool SqliteStatement::step()
{
    int rc = stepCode();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw map_(db_, rc);
}

void SqliteStatement::reset()
{
    // reset alone rewinds but keeps the bound values. Clearing the bindings as well means a reused
    // statement cannot run with the previous call's parameters.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::columnName(int column) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

std::string SqliteStatement::text(int column) const
{
    // The text call comes first because it may convert the value; the byte count taken after it
    // keeps embedded zero bytes. A NULL gives a null pointer and so an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

Value SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB: {
        // An empty blob can come back as a null pointer with n of 0, which still builds an empty
        // vector.
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        int n = sqlite3_column_bytes(stmt_, column);
        return Blob {std::vector<std::uint8_t>(p, p + n)};
    }
    default:
        return std::monostate {};
    }
}

}  // namespace sqlengine
