// FreeTDS's ODBC driver asks for a server cursor when a statement is to scroll: a static cursor
// fetched last, first, absolute and back through the endpoint, end to end.
#include "LiveEndpoint.h"
#include "OdbcDrivers.h"
#include "tdsserver/Text.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using tdstest::LiveEndpoint;

class Odbc {
public:
    // Frees children before parents: the statement, then the connection after disconnecting it,
    // then the environment. ODBC requires a handle's children to be gone before it is freed.
    ~Odbc()
    {
        if (stmt_)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        if (dbc_) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
        if (env_)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    bool connect(const std::string& text)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // The ODBC 3 version has to be set on the environment before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        // The wide call: the driver takes narrow text as Latin-1 until it knows the charset.
        const tds::Bytes units = tds::ucs2FromUtf8(text);
        // ucs2FromUtf8 gives two little-endian bytes per unit, so each SQLWCHAR is the low byte OR
        // the high byte shifted up 8. For "A" the bytes {0x41, 0} give 0x0041.
        std::vector<SQLWCHAR> in(units.size() / 2);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = SQLWCHAR(units[2 * i] | units[2 * i + 1] << 8);
        const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, in.data(), SQLSMALLINT(in.size()),
                                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        // On failure the handles stay set, so diagnostics() can still read the connection's record
        // and the destructor still frees them.
        if (!SQL_SUCCEEDED(rc))
            return false;
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_));
    }

    SQLHSTMT stmt() const { return stmt_; }

    // The first column of the row the cursor stands on, or why there is none.
    std::string fetch(SQLSMALLINT orientation, SQLLEN offset = 0)
    {
        // SQL_NO_DATA is told apart from errors: moving before the first row or past the last
        // gives no row without being a fault.
        const SQLRETURN rc = SQLFetchScroll(stmt_, orientation, offset);
        if (rc == SQL_NO_DATA)
            return "<no data>";
        if (!SQL_SUCCEEDED(rc))
            return "<error> " + diagnostics();
        // The zeroed buffer ends in a NUL even if SQLGetData writes nothing. Values longer than 63
        // bytes come back cut.
        char text[64] = {};
        SQLLEN length = 0;
        SQLGetData(stmt_, 1, SQL_C_CHAR, text, sizeof text, &length);
        return text;
    }

    std::string diagnostics() const
    {
        // state holds the five-character SQLSTATE plus its terminator.
        SQLCHAR state[6] = {}, message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // Tries the statement's first record, then the connection's, so a failed connect with no
        // statement handle still explains itself. Only the first record of each handle is read.
        for (const auto& [type, handle] :
             {std::pair<SQLSMALLINT, SQLHANDLE> {SQL_HANDLE_STMT, stmt_}, {SQL_HANDLE_DBC, dbc_}}) {
            if (handle
                && SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message,
                                               sizeof message, &length)))
                return std::string(reinterpret_cast<char*>(state)) + " "
                       + reinterpret_cast<char*>(message);
        }
        return "no diagnostics";
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

}  // namespace

TEST(TdsOdbcCursors, FreeTdsScrollsAStaticServerCursor)
{
    const auto driver = RegisteredOdbcDriver(QStringLiteral("FreeTDS"));
    ASSERT_TRUE(driver) << MissingDriverText(QStringLiteral("FreeTDS")).toStdString();
    LiveEndpoint endpoint("acct",
                          "create table kemu (code varchar(10) primary key, name nvarchar(20)); "
                          "insert kemu values ('1001', N'库存现金'), ('1002', N'银行存款'), "
                          "('1003', N'其他货币'), ('1004', N'短期投资')");
    // FreeTDS reads its settings from the test's folder, never from /etc.
    std::ofstream(endpoint.dir() + "/freetds.conf")
        << "[global]\n\ttds version = 7.4\n\tclient charset = UTF-8\n";
    // The overwrite flag 1 replaces any FREETDSCONF already set. It must be in place before
    // connect, when the driver reads its configuration.
    setenv("FREETDSCONF", (endpoint.dir() + "/freetds.conf").c_str(), 1);
    Odbc odbc;
    ASSERT_TRUE(odbc.connect(driver->connectionKey().toStdString() + ";Server=127.0.0.1;Port="
                             + std::to_string(endpoint.port()) + ";Database=acct;UID=sa;PWD={"
                             + LiveEndpoint::kPassword + "};TDS_Version=7.4;ClientCharset=UTF-8"))
        << odbc.diagnostics();
    // The cursor type is a statement attribute and has to be set before SQLExecDirect runs the
    // query.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_CURSOR_TYPE,
                                             reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0)))
        << odbc.diagnostics();
    std::string query = "select code, name from kemu order by code";
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(odbc.stmt(), reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)))
        << odbc.diagnostics();
    struct Case {
        SQLSMALLINT orientation;
        SQLLEN offset;
        const char* code;
    };
    // Traced over the four rows 1001..1004: last is 1004, first 1001, next 1002, absolute 4 is
    // 1004, prior 1003, and relative −2 from row 3 is row 1, 1001. Prior from row 1 leaves the
    // result set, and absolute 9 lies past its four rows, so both give no data.
    const Case cases[] = {
        {SQL_FETCH_LAST, 0, "1004"},       {SQL_FETCH_FIRST, 0, "1001"},
        {SQL_FETCH_NEXT, 0, "1002"},       {SQL_FETCH_ABSOLUTE, 4, "1004"},
        {SQL_FETCH_PRIOR, 0, "1003"},      {SQL_FETCH_RELATIVE, -2, "1001"},
        {SQL_FETCH_PRIOR, 0, "<no data>"}, {SQL_FETCH_ABSOLUTE, 9, "<no data>"},
    };
    for (const Case& c : cases) {
        // A failure names the orientation and offset as plain numbers.
        SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.offset));
        EXPECT_EQ(odbc.fetch(c.orientation, c.offset), c.code);
    }
    EXPECT_TRUE(SQL_SUCCEEDED(SQLCloseCursor(odbc.stmt()))) << odbc.diagnostics();
}
