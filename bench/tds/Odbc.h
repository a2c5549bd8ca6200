#pragma once
// Thin owners of unixODBC handles: every failing call throws with the driver's diagnostics.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace benchtds {

struct OdbcError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    SQLHENV handle() const { return env_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
};

class Connection {
public:
    // Connects with a DSN-less connection text; autocommit on.
    Connection(const Environment& env, const std::string& text);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    SQLHDBC handle() const { return dbc_; }

    void execute(const std::string& sql);
    // The first column of the first row of a query, as a number.
    std::int64_t scalar(const std::string& sql);
    enum class Commit { Automatic, Manual };
    void setCommit(Commit mode);
    void commit();

private:
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

class Statement {
public:
    explicit Statement(const Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT handle() const { return stmt_; }

    void setTimeout(int seconds);
    void prepare(const std::string& sql);
    void bindInt(SQLUSMALLINT position, SQLINTEGER* value);
    void bindText(SQLUSMALLINT position, char* value, SQLLEN* length, SQLULEN size);
    void execute();
    void executeDirect(const std::string& sql);
    // Reads every row and every result; the number of rows.
    std::int64_t drain();

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Throws the handle's diagnostics when rc is an error.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what);

}  // namespace benchtds
