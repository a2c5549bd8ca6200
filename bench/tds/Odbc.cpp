/*
 * Owns unixODBC environment, connection and statement handles, each freed by its owner's
 * destructor, and passes every return code through check, which turns failures into OdbcError with
 * the driver's diagnostic records. Statements either run text directly or are prepared with
 * parameters bound to caller memory, and drain then consumes their results.
 */
#include "Odbc.h"

#include <vector>

namespace benchtds {

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    // Success with info counts as success, and SQL_NO_DATA passes so an exhausted fetch or an
    // empty result is treated as normal.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    std::string message = std::string(what) + ":";
    SQLCHAR state[6];
    SQLCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Diagnostic records are numbered from 1; the loop stops at the first number SQLGetDiagRec no
    // longer returns, appending each as " [SQLSTATE] text".
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length));
         ++i)
        message += std::string(" [") + reinterpret_cast<char*>(state) + "] "
                   + reinterpret_cast<char*>(text);
    throw OdbcError(message);
}

Environment::Environment()
{
    // No handle exists yet to hold diagnostics, so this failure gets a fixed message.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        throw OdbcError("cannot allocate an ODBC environment");
    // The version attribute must be set before any connection handle is allocated from this
    // environment.
    check(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env_, "ODBC version");
}

Environment::~Environment()
{
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

Connection::Connection(const Environment& env, const std::string& text)
{
    check(SQLAllocHandle(SQL_HANDLE_DBC, env.handle(), &dbc_), SQL_HANDLE_ENV, env.handle(),
          "connection handle");
    // SQLDriverConnect takes a non-const buffer, so the text is copied and null-terminated.
    std::vector<SQLCHAR> in(text.begin(), text.end());
    in.push_back(0);
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr,
                                          SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        try {
            check(rc, SQL_HANDLE_DBC, dbc_, "connect");
        } catch (...) {
            // A constructor that throws runs no destructor, so the handle is freed here before the
            // error is passed on.
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            throw;
        }
    }
}

Connection::~Connection()
{
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

void Connection::execute(const std::string& sql)
{
    Statement s(*this);
    s.executeDirect(sql);
    s.drain();
}

std::int64_t Connection::scalar(const std::string& sql)
{
    Statement s(*this);
    s.executeDirect(sql);
    check(SQLFetch(s.handle()), SQL_HANDLE_STMT, s.handle(), "fetch");
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    // The driver converts column 1 of the fetched row to a 64-bit signed integer.
    check(SQLGetData(s.handle(), 1, SQL_C_SBIGINT, &value, sizeof value, &indicator),
          SQL_HANDLE_STMT, s.handle(), "get data");
    s.drain();
    return value;
}

void Connection::setCommit(Commit mode)
{
    const auto value = mode == Commit::Automatic ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0),
          SQL_HANDLE_DBC, dbc_, "autocommit");
}

void Connection::commit()
{
    check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "commit");
}

Statement::Statement(const Connection& connection)
{
    check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt_), SQL_HANDLE_DBC,
          connection.handle(), "statement handle");
}

Statement::~Statement()
{
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void Statement::setTimeout(int seconds)
{
    check(SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0),
          SQL_HANDLE_STMT, stmt_, "query timeout");
}

void Statement::prepare(const std::string& sql)
{
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    check(SQLPrepare(stmt_, text.data(), SQL_NTS), SQL_HANDLE_STMT, stmt_, "prepare");
}

void Statement::bindInt(SQLUSMALLINT position, SQLINTEGER* value)
{
    // The driver reads *value at each execute, not at binding, so the caller changes the variable
    // between executes and it must outlive them.
    check(SQLBindParameter(stmt_, position, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value,
                           0, nullptr),
          SQL_HANDLE_STMT, stmt_, "bind");
}

void Statement::bindText(SQLUSMALLINT position, char* value, SQLLEN* length, SQLULEN size)
{
    // size serves as both the column size and the buffer length; *length gives the actual byte
    // count at each execute.
    check(SQLBindParameter(stmt_, position, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                           value, SQLLEN(size), length),
          SQL_HANDLE_STMT, stmt_, "bind");
}

void Statement::execute()
{
    check(SQLExecute(stmt_), SQL_HANDLE_STMT, stmt_, "execute");
}

void Statement::executeDirect(const std::string& sql)
{
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    // The SQL text itself labels any error, so a failing statement is named in the message.
    check(SQLExecDirect(stmt_, text.data(), SQL_NTS), SQL_HANDLE_STMT, stmt_, sql.c_str());
}

std::int64_t Statement::drain()
{
    std::int64_t rows = 0;
    for (;;) {
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt_, &columns), SQL_HANDLE_STMT, stmt_, "result columns");
        SQLRETURN rc = SQL_NO_DATA;
        // Results without columns, such as an insert's, fetch nothing and count no rows; otherwise
        // rows are counted until the fetch stops, and its final SQL_NO_DATA passes the check.
        while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt_)))
            ++rows;
        check(rc, SQL_HANDLE_STMT, stmt_, "fetch");
        // Rows are summed over every result set: a batch returning sets of 2 and 3 rows gives 5.
        rc = SQLMoreResults(stmt_);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt_, "more results");
    }
    return rows;
}

}  // namespace benchtds
