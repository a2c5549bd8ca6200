// Real SQL Server clients (FreeTDS tsql, pymssql, the FreeTDS ODBC driver through pyodbc, and
// tedious under Node.js) against the endpoint over the embedded engine, on a loopback port of
// its own.
#include "LiveClients.h"
#include "LiveEndpoint.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using tdstest::LiveEndpoint;
using tdstest::Outcome;
using tdstest::run;
using tdstest::tedious;
using tdstest::tediousInstalled;

// A fixture whose one LiveEndpoint is kept in static members, so every client test in the suite
// talks to the same server, database and rows, set up once before the first test and removed after
// the last.
class TdsClients : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tsql runs below select the database acct with -D. Row 1001 holds Chinese text in a
        // varchar column and, in the nvarchar column, a character beyond the Basic Multilingual
        // Plane, so a client must carry a UTF-16 surrogate pair to read it back. The digits table
        // holds the ten rows 0 to 9.
        endpoint_ = new LiveEndpoint(
            "acct", "create table kemu (code varchar(10) primary key, name varchar(40), "
                    "wide nvarchar(40), amount decimal(18,2)); "
                    "insert into kemu values ('1001', '库存现金', N'現金𠀀', 12.5); "
                    "create table digits (n int); insert digits values (0), (1), (2), (3), (4), "
                    "(5), (6), (7), (8), (9)");
        dir_ = endpoint_->dir();
        // FreeTDS reads its settings from the test's folder, never from /etc.
        std::ofstream(dir_ + "/freetds.conf")
            << "[global]\n\ttds version = 7.4\n\tclient charset = UTF-8\n";
        // The last argument 1 overwrites any value already set. Child processes started later by
        // run() inherit the variable, so the file must be written before any of them starts.
        setenv("FREETDSCONF", (dir_ + "/freetds.conf").c_str(), 1);
        // The password reaches the Python and Node client processes through their inherited
        // environment, not through their command lines.
        setenv("TDS_TEST_PASSWORD", LiveEndpoint::kPassword, 1);
    }

    static void TearDownTestSuite()
    {
        delete endpoint_;
        endpoint_ = nullptr;
    }

    static Outcome python(const std::string& testCase)
    {
        // QMX_SOURCE_DIR is a string literal joined to the others at compile time. The -B flag
        // stops Python from writing bytecode files beside clients.py. The script takes the case
        // name and the endpoint's port.
        return run("/usr/bin/python3 -B " QMX_SOURCE_DIR "/tests/tdsserver/clients.py " + testCase
                   + " " + std::to_string(endpoint_->port()));
    }

    static Outcome tsql(const std::string& input)
    {
        const std::string file = dir_ + "/input.sql";
        // The temporary stream is flushed and closed at the end of this statement, before tsql
        // reads the file. The trailing exit ends the tsql session, so run() returns once the last
        // batch is done.
        std::ofstream(file) << input << "\nexit\n";
        return run("tsql -H 127.0.0.1 -p " + std::to_string(endpoint_->port()) + " -U sa -P '"
                   + LiveEndpoint::kPassword + "' -D acct < " + file);
    }

    static std::string dir_;
    static LiveEndpoint* endpoint_;
};

std::string TdsClients::dir_;
LiveEndpoint* TdsClients::endpoint_ = nullptr;

}  // namespace

TEST_F(TdsClients, TsqlQueriesAndSeesErrors)
{
    // Each go line sends the batch above it. The middle batch names a missing table, so an error
    // falls between two good results, and the last check shows the session still answers after it.
    const Outcome r = tsql("select code, name, wide from kemu where code = '1001'\ngo\n"
                           "select * from nothere\ngo\nselect 40 + 2 as answer\ngo");
    // tsql separates columns with tabs. This match shows that both the varchar and the nvarchar
    // text come back intact as UTF-8.
    EXPECT_NE(r.output.find("1001\t库存现金\t現金𠀀"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Msg 208"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("42"), std::string::npos) << r.output;
}

TEST_F(TdsClients, TsqlWithAWrongPasswordIsRefused)
{
    // Piping exit into tsql makes it quit after the login attempt instead of waiting for input.
    const Outcome r = run("echo exit | tsql -H 127.0.0.1 -p " + std::to_string(endpoint_->port())
                          + " -U sa -P wrong");
    EXPECT_NE(r.output.find("Login failed for user 'sa'"), std::string::npos) << r.output;
}

TEST_F(TdsClients, PythonDrivers)
{
    // Each string names a driver and a case that clients.py runs against the port. An exit status
    // of 0 is the script's own verdict that its checks passed.
    for (const char* testCase : {"pymssql:chinese", "pymssql:error", "pymssql:login",
                                 "odbc:chinese", "odbc:error", "odbc:login"}) {
        const Outcome r = python(testCase);
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
    }
}

TEST_F(TdsClients, TypedParametersAndRollback)
{
    for (const char* testCase : {"pymssql:params", "odbc:params"}) {
        const Outcome r = python(testCase);
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
    }
}

TEST_F(TdsClients, TransactionsAndFormatOnly)
{
    for (const char* testCase :
         {"pymssql:transactions", "odbc:transactions", "pymssql:fmtonly", "odbc:fmtonly"}) {
        const Outcome r = python(testCase);
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
    }
}

TEST_F(TdsClients, AQueryTimeoutCancelsTheQuery)
{
    for (const char* testCase : {"pymssql:cancel", "odbc:cancel"}) {
        const Outcome r = python(testCase);
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
        // The statements stopped: no connection thread is left counting.
        for (int i = 0; i < 20000 && endpoint_->listener().connectionCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop above waits up to about 20 seconds, in 1 ms steps, for the listener's count to
        // fall to zero. A count still above zero here means a connection went on after its client
        // cancelled and left.
        EXPECT_EQ(endpoint_->listener().connectionCount(), 0u) << testCase;
    }
}

TEST_F(TdsClients, TwentyClientsAtOnce)
{
    for (const char* testCase : {"pymssql:many", "odbc:many"}) {
        const Outcome r = python(testCase);
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
    }
}

TEST_F(TdsClients, Tedious)
{
    if (!tediousInstalled())
        GTEST_SKIP() << "tedious is not installed: node and npm ci in tests/tdsserver/tedious "
                        "(tools/install-deps.sh)";
    for (const char* testCase :
         {"login", "chinese", "params", "transactions", "error", "cancel", "many"}) {
        // tedious() runs the Node script's named case against the port. As with the Python cases,
        // a zero status means the case's checks passed.
        const Outcome r = tedious(testCase, endpoint_->port());
        EXPECT_EQ(r.status, 0) << testCase << "\n" << r.output;
    }
    // The cancelled statements stopped: no connection thread is left counting.
    for (int i = 0; i < 20000 && endpoint_->listener().connectionCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(endpoint_->listener().connectionCount(), 0u);
}
