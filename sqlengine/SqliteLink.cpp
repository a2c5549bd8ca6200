#include "sqlengine/SqliteLink.h"

#include "sqlengine/Functions.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace sqlengine {

namespace {

constexpr std::size_t kMaxCachedStatements = 400;

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "schema.table" or "table.column" -> the part after the last dot.
std::string lastPart(const std::string& s) {
    std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

std::string firstPart(const std::string& s) {
    std::size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

}  // namespace

SqliteLink::SqliteLink() {
    int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqlError(701, "There is insufficient system memory to run this query.", 17);
    }
    // An unknown double-quoted name must be an error, never a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db_, 15000);
    registerTsqlFunctions(db_);
}

SqliteLink::~SqliteLink() {
    clearCache();
    sqlite3_close_v2(db_);
}

void SqliteLink::clearCache() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
}

void SqliteLink::exec(const std::string& sql, const ErrorContext& context) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw error(rc, text, context);
    }
}

sqlite3_stmt* SqliteLink::cached(const std::string& sql, const ErrorContext& context) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw error(rc, context);
    }
    if (!stmt) throw SqlError(102, "Incorrect syntax near the end of the batch.", 15);
    if (cache_.size() >= kMaxCachedStatements) clearCache();
    cache_.emplace(sql, stmt);
    return stmt;
}

SqlError SqliteLink::error(int rc, const ErrorContext& context) const { return error(rc, sqlite3_errmsg(db_), context); }

std::string SqliteLink::uniqueViolation(const std::string& columns, const ErrorContext& context, int& number) const {
    // columns: "T.a, T.b"; the table's SQL names the key constraints, the index list names indexes.
    std::string table = firstPart(columns);
    std::string schema = context.schema.empty() ? "main" : context.schema;
    std::string tableSql;
    std::vector<std::string> uniqueIndexes;
    sqlite3_stmt* s = nullptr;
    std::string query = "SELECT type, name, sql FROM " + quoteIdentifier(schema) +
                        ".sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL";
    if (sqlite3_prepare_v2(db_, query.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            if (type == "table") tableSql = sql;
            else if (startsWith(toLower(sql), "create unique")) uniqueIndexes.push_back(name);
        }
    }
    sqlite3_finalize(s);
    std::string object = "dbo." + table;
    auto constraintBefore = [&](const std::string& keyword) -> std::string {
        std::size_t at = tableSql.find(keyword);
        if (at == std::string::npos) return "";
        std::size_t c = tableSql.rfind("CONSTRAINT \"", at);
        if (c == std::string::npos) return "";
        std::size_t start = c + 12, end = tableSql.find('"', start);
        return tableSql.substr(start, end - start);
    };
    bool primary = number == SQLITE_CONSTRAINT_PRIMARYKEY;
    number = 2627;
    if (primary)
        return "Violation of PRIMARY KEY constraint '" + constraintBefore("PRIMARY KEY") +
               "'. Cannot insert duplicate key in object '" + object + "'.";
    if (tableSql.find("UNIQUE (") != std::string::npos)
        return "Violation of UNIQUE KEY constraint '" + constraintBefore("UNIQUE (") +
               "'. Cannot insert duplicate key in object '" + object + "'.";
    number = 2601;
    std::string index = uniqueIndexes.empty() ? std::string() : uniqueIndexes.front();
    return "Cannot insert duplicate key row in object '" + object + "' with unique index '" + lastPart(index) + "'.";
}

SqlError SqliteLink::error(int rc, const std::string& message, const ErrorContext& context) const {
    std::string text;
    if (int n = embeddedErrorNumber(message, text)) return SqlError(n, text, 16);
    int extended = sqlite3_extended_errcode(db_);
    auto after = [&](const std::string& prefix) { return message.substr(prefix.size()); };
    if (startsWith(message, "no such table: "))
        return SqlError(208, "Invalid object name '" + lastPart(after("no such table: ")) + "'.", 16);
    if (startsWith(message, "no such column: "))
        return SqlError(207, "Invalid column name '" + lastPart(after("no such column: ")) + "'.", 16);
    if (startsWith(message, "ambiguous column name: "))
        return SqlError(209, "Ambiguous column name '" + lastPart(after("ambiguous column name: ")) + "'.", 16);
    if (startsWith(message, "no such function: "))
        return SqlError(195, "'" + after("no such function: ") + "' is not a recognized built-in function name.", 15);
    if (startsWith(message, "UNIQUE constraint failed: ")) {
        int number = extended;
        std::string t = uniqueViolation(after("UNIQUE constraint failed: "), context, number);
        return SqlError(number, t + " The statement has been terminated.", 14);
    }
    if (startsWith(message, "NOT NULL constraint failed: ")) {
        std::string cols = after("NOT NULL constraint failed: ");
        std::string table = firstPart(cols);
        return SqlError(515, "Cannot insert the value NULL into column '" + lastPart(cols) + "', table '" +
                                 context.database + ".dbo." + table + "'; column does not allow nulls. " +
                                 (context.isUpdate ? "UPDATE" : "INSERT") + " fails.", 16);
    }
    if (message.find(" already exists") != std::string::npos) {
        std::string name = message.substr(0, message.find(" already exists"));
        std::size_t q = name.find('"');
        if (q != std::string::npos) name = name.substr(q + 1, name.rfind('"') - q - 1);
        name = lastPart(name);
        return SqlError(2714, "There is already an object named '" + name + "' in the database.", 16);
    }
    if (message.find("columns but") != std::string::npos && message.find("values were supplied") != std::string::npos)
        return SqlError(213, "Column name or number of supplied values does not match table definition.", 16);
    if (message.find("values for") != std::string::npos && message.find("columns") != std::string::npos) {
        std::size_t a = 0, b = 0;
        std::sscanf(message.c_str(), "%zu values for %zu columns", &a, &b);
        if (a > b)
            return SqlError(110, "There are fewer columns in the INSERT statement than values specified in the VALUES "
                                 "clause. The number of values in the VALUES clause must match the number of columns "
                                 "specified in the INSERT statement.", 15);
        return SqlError(109, "There are more columns in the INSERT statement than values specified in the VALUES clause. "
                             "The number of values in the VALUES clause must match the number of columns specified in "
                             "the INSERT statement.", 15);
    }
    if (startsWith(message, "all VALUES must have the same number of terms"))
        return SqlError(10709, "The number of columns for each row in a table value constructor must be the same.", 16);
    if (startsWith(message, "sub-select returns"))
        return SqlError(116, "Only one expression can be specified in the select list when the subquery is not "
                             "introduced with EXISTS.", 16);
    if (message.find("do not have the same number of result columns") != std::string::npos)
        return SqlError(205, "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal "
                             "number of expressions in their target lists.", 16);
    if (startsWith(message, "duplicate column name: "))
        return SqlError(2705, "Column names in each table must be unique. Column name '" +
                                  after("duplicate column name: ") + "' in table '" + context.table +
                                  "' is specified more than once.", 16);
    if (message.find("misuse of aggregate") != std::string::npos || message.find("aggregate functions are not allowed") != std::string::npos)
        return SqlError(147, "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in "
                             "a HAVING clause or a select list, and the column being aggregated is an outer reference.", 15);
    if (message.find("wrong number of arguments") != std::string::npos)
        return SqlError(174, "The function requires a different number of arguments: " + message + ".", 15);
    if (message.find("too many SQL variables") != std::string::npos)
        return SqlError(8003, "The incoming request has too many parameters.", 16);
    if (message.find("too large") != std::string::npos || message.find("stack overflow") != std::string::npos || message.find("too many") != std::string::npos ||
        message.find("too deep") != std::string::npos)
        return SqlError(191, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                             "into smaller queries.", 15);
    if (startsWith(message, "ORDER BY term") || startsWith(message, "1st ORDER BY") || message.find("ORDER BY term") != std::string::npos)
        return SqlError(104, "ORDER BY items must appear in the select list if the statement contains a UNION, "
                             "INTERSECT or EXCEPT operator.", 16);
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return SqlError(1222, "Lock request time out period exceeded.", 16);
    case SQLITE_FULL: return SqlError(1105, "Could not allocate space: the disk is full.", 17);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return SqlError(824, "The database file is damaged: " + message + ".", 24);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY: return SqlError(823, "The operating system returned an error on the database file: " + message + ".", 24);
    case SQLITE_NOMEM: return SqlError(701, "There is insufficient system memory to run this query.", 17);
    case SQLITE_INTERRUPT: return SqlError(3617, "The query was cancelled.", 25);
    default: break;
    }
    if (message.find("syntax error") != std::string::npos)
        return SqlError(102, "Incorrect syntax: the statement could not be translated (" + message + ").", 15);
    return SqlError(50000, message, 16);
}

StatementUse::~StatementUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

Value columnValue(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT: return sqlite3_column_double(s, column);
    case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column));
        int n = sqlite3_column_bytes(s, column);
        return Blob{std::vector<std::uint8_t>(p, p + n)};
    }
    default: return std::monostate{};
    }
}

void bindValue(sqlite3_stmt* s, int index, const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(s, index, *i);
    else if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(s, index, *d);
    else if (auto* t = std::get_if<std::string>(&v))
        sqlite3_bind_text(s, index, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
    else if (auto* b = std::get_if<Blob>(&v))
        sqlite3_bind_blob(s, index, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_STATIC);
    else sqlite3_bind_null(s, index);
}

}  // namespace sqlengine
