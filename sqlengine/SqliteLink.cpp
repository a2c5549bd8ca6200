/*
 * Wraps one in-memory SQLite connection for the engine. The constructor opens it and installs the
 * engine's functions, collation, lock wait and write-release watching. exec and prepare run or
 * compile SQL, and cached keeps prepared statements by their exact text. Every failure goes
 * through error, which turns SQLite's message and result code into the matching SQL Server error.
 * Unique violations take an extra lookup in sqlite_master to name the broken constraint or index.
 */
#include "sqlengine/WriteReleases.h"
#include "sqlengine/SqliteLink.h"

#include "sqlengine/Collation.h"
#include "sqlengine/Errors.h"
#include "sqlengine/Functions.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Progress.h"
#include "sqlengine/Translator.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace sqlengine {

namespace {

// When this many statements are cached, the next new statement clears the whole cache first.
constexpr std::size_t kMaxCachedStatements = 400;

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "schema.table" or "table.column" -> the part after the last dot.
std::string lastPart(const std::string& s)
{
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

std::string firstPart(const std::string& s)
{
    std::size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

}  // namespace

SqliteLink::SqliteLink()
{
    // The connection is in memory and opened without SQLite's per-connection mutex.
    int rc = sqlite3_open_v2(":memory:", &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // The handle is closed even on failure, since sqlite3_open_v2 may return one together with an
    // error code.
    if (rc != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw sqlError(Err::OutOfMemory);
    }
    // An unknown double-quoted name must be an error, never a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Lock waits last up to 15000 ms until the session installs its own busy handler.
    sqlite3_busy_timeout(db_, 15000);
    watchWriteReleases(db_);
    beatWhileWorking(db_);
    registerTsqlFunctions(db_, &dateOrder_);
    registerInstanceCollation(db_);
}

SqliteLink::~SqliteLink()
{
    // Cached statements are dropped before the connection is closed.
    clearCache();
    sqlite3_close_v2(db_);
}

void SqliteLink::clearCache()
{
    cache_.clear();
}

void SqliteLink::exec(const std::string& sql, const ErrorContext& context)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        // Any error message SQLite allocated is freed before error maps the text.
        throw error(rc, text, context);
    }
}

SqliteStatement SqliteLink::prepare(const std::string& sql, const ErrorContext& context)
{
    return SqliteStatement::prepare(db_, sql, [&](int rc) { return error(rc, context); });
}

SqliteStatement& SqliteLink::cached(const std::string& sql, const ErrorContext& context)
{
    // Statements are keyed by their exact SQL text, so the same query spaced differently is
    // compiled and cached twice.
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return it->second;
    SqliteStatement stmt = SqliteStatement::prepare(
        db_, sql, [&](int rc) { return error(rc, context); }, StatementLife::Persistent);
    // Clearing drops every cached statement, so a reference from an earlier call to cached is only
    // good until a later call fills the cache.
    if (cache_.size() >= kMaxCachedStatements)
        clearCache();
    return cache_.emplace(sql, std::move(stmt)).first->second;
}

SqlError SqliteLink::error(int rc, const ErrorContext& context) const
{
    return error(rc, sqlite3_errmsg(db_), context);
}

SqlError SqliteLink::uniqueViolation(const std::string& columns, const ErrorContext& context,
                                     int extended) const
{
    // columns: "T.a, T.b"; the table's SQL names the key constraints, the index list names indexes.
    std::string table = firstPart(columns);
    std::string schema = context.schema.empty() ? "main" : context.schema;
    std::string tableSql;
    std::vector<std::string> uniqueIndexes;
    std::string query = "SELECT type, name, sql FROM " + quoteIdentifier(schema)
                        + ".sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL";
    try {
        SqliteStatement s(db_, query);
        s.bind(1, table);
        while (s.step()) {
            std::string type = s.text(0), name = s.text(1), sql = s.text(2);
            if (type == "table")
                tableSql = sql;
            else if (startsWith(toLower(sql), "create unique"))
                uniqueIndexes.push_back(name);
        }
    } catch (const SqlError&) {
        // The names only decorate the message; the violation is reported without them.
    }
    std::string object = "dbo." + table;
    auto constraintBefore = [&](const std::string& keyword) -> std::string {
        std::size_t at = tableSql.find(keyword);
        if (at == std::string::npos)
            return "";
        std::size_t c = tableSql.rfind("CONSTRAINT \"", at);
        if (c == std::string::npos)
            return "";
        // The 12 skips `CONSTRAINT "`, leaving the quoted name up to its closing quote.
        std::size_t start = c + 12, end = tableSql.find('"', start);
        return tableSql.substr(start, end - start);
    };
    // The extended result code tells a primary key from a unique one, whatever the table's SQL
    // holds.
    if (extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return sqlError(Err::DuplicateKey,
                        {"PRIMARY KEY", constraintBefore("PRIMARY KEY"), object});
    if (tableSql.find("UNIQUE (") != std::string::npos)
        return sqlError(Err::DuplicateKey, {"UNIQUE KEY", constraintBefore("UNIQUE ("), object});
    // With no UNIQUE clause in the table, the first unique index found is named.
    std::string index = uniqueIndexes.empty() ? std::string() : uniqueIndexes.front();
    return sqlError(Err::DuplicateKeyRow, {object, lastPart(index)});
}

SqlError SqliteLink::error(int rc, const std::string& message, const ErrorContext& context) const
{
    // Every mapped error updates busy_; the low byte of rc is SQLite's primary result code.
    busy_ = (rc & 0xFF) == SQLITE_BUSY;
    std::string text;
    // An engine error number embedded in the message takes precedence over every pattern below.
    if (int n = embeddedErrorNumber(message, text))
        return sqlErrorByNumber(n, text);
    auto after = [&](const std::string& prefix) { return message.substr(prefix.size()); };
    auto has = [&](const char* part) { return message.find(part) != std::string::npos; };
    if (startsWith(message, "no such table: "))
        return sqlError(Err::InvalidObject, {lastPart(after("no such table: "))});
    if (startsWith(message, "no such column: "))
        return sqlError(Err::InvalidColumn, {lastPart(after("no such column: "))});
    if (startsWith(message, "ambiguous column name: "))
        return sqlError(Err::AmbiguousColumn, {lastPart(after("ambiguous column name: "))});
    if (startsWith(message, "no such function: "))
        return sqlError(Err::UnknownFunction, {after("no such function: ")});
    if (startsWith(message, "UNIQUE constraint failed: "))
        return uniqueViolation(after("UNIQUE constraint failed: "), context,
                               sqlite3_extended_errcode(db_));
    if (startsWith(message, "NOT NULL constraint failed: ")) {
        std::string cols = after("NOT NULL constraint failed: ");
        return sqlError(Err::NullNotAllowed,
                        {lastPart(cols), context.database + ".dbo." + firstPart(cols),
                         context.isUpdate ? "UPDATE" : "INSERT"});
    }
    if (has(" already exists")) {
        std::string name = message.substr(0, message.find(" already exists"));
        std::size_t q = name.find('"');
        if (q != std::string::npos)
            name = name.substr(q + 1, name.rfind('"') - q - 1);
        return sqlError(Err::ObjectExists, {lastPart(name)});
    }
    if (has("columns but") && has("values were supplied"))
        return sqlError(Err::InsertValueCount);
    if (has("values for") && has("columns")) {
        std::size_t a = 0, b = 0;
        // "3 values for 2 columns" gives a > b and reports fewer insert columns than values.
        std::sscanf(message.c_str(), "%zu values for %zu columns", &a, &b);
        return sqlError(a > b ? Err::FewerInsertColumnsThanValues
                              : Err::MoreInsertColumnsThanValues);
    }
    if (startsWith(message, "all VALUES must have the same number of terms"))
        return sqlError(Err::RowValueCount);
    if (startsWith(message, "sub-select returns"))
        return sqlError(Err::SubqueryNotOneColumn);
    if (has("do not have the same number of result columns"))
        return sqlError(Err::UnionColumnCount);
    if (startsWith(message, "duplicate column name: "))
        return sqlError(Err::DuplicateColumn, {after("duplicate column name: "), context.table});
    if (has("misuse of aggregate") || has("aggregate functions are not allowed"))
        return sqlError(Err::AggregateInWhere);
    if (startsWith(message, "wrong number of arguments to function ")) {
        std::string name = after("wrong number of arguments to function ");
        return sqlError(Err::FunctionArgumentCount,
                        {name.substr(0, name.find('(')), "another number of"});
    }
    // This must come before the general "too many" check, which would also match it.
    if (has("too many SQL variables"))
        return sqlError(Err::TooManyParameters);
    if (has("too large") || has("stack overflow") || has("too many") || has("too deep"))
        return sqlError(Err::NestedTooDeeply);
    if (has("ORDER BY term") || startsWith(message, "1st ORDER BY"))
        return sqlError(Err::UnionOrderByNotInSelect);
    // The result code is checked only after the message patterns, and syntax errors only after it.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return sqlError(Err::LockTimeout);
    case SQLITE_FULL:
        return sqlError(Err::DiskFull, {context.table, context.database});
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return sqlError(Err::DamagedFile, {message});
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
        return sqlError(Err::OsFileError, {message});
    case SQLITE_NOMEM:
        return sqlError(Err::OutOfMemory);
    case SQLITE_INTERRUPT:
        return sqlError(Err::Cancelled);
    default:
        break;
    }
    // "near \"FROM\": syntax error" reports FROM as the token.
    if (startsWith(message, "near \"") && has("\": syntax error")) {
        std::string near = after("near \"");
        return sqlError(Err::Syntax, {near.substr(0, near.find("\": syntax error"))});
    }
    if (has("syntax error"))
        return sqlError(Err::Syntax, {message});
    // Any message matched by no pattern or code is passed on unchanged.
    return sqlError(Err::Raw, {message});
}

}  // namespace sqlengine
