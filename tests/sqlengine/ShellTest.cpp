// The SQL shell as a separate process: instance creation, output format, scripts with GO.
#include "EngineFixture.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <sys/wait.h>

namespace sqlengine::test {
namespace {

// An exitCode of -1 means the process did not exit normally, for example because it was killed by
// a signal.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps s for a POSIX shell by closing the quote around each embedded quote and escaping it. For
// example, it's becomes 'it'\''s', so any password or SQL text reaches the program as a single
// argument.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each test gets a fresh temporary directory, which holds the instance data, scripts and the
// stderr capture, and the directory is removed afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir(); }
    void TearDown() override { removeTree(dir); }

    // The env text is prefixed to the command, so assignments such as SQLCMDPASSWORD=pw1 apply to
    // that one process. The args text is inserted unquoted, so callers must quote() any value that
    // contains spaces or shell characters. Stderr goes to a file because popen reads only stdout.
    // Each call overwrites that file.
    Outcome shell(const std::string& args, const std::string& env = "")
    {
        std::string errFile = dir + "/stderr.txt";
        std::string cmd
            = env + " " + std::string(QMX_BIN_DIR) + "/qmxsql " + args + " 2>" + quote(errFile);
        Outcome o;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        // Stdout is drained to EOF before pclose, because a child that fills the pipe would block
        // while pclose waits for it to exit.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            o.out.append(buf, n);
        int status = pclose(p);
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(errFile);
        o.err.assign(std::istreambuf_iterator<char>(e), {});
        return o;
    }

    // The instance directory does not exist until a --init call creates it.
    std::string data() const { return quote(dir + "/data"); }
    std::string dir;
};

TEST_F(ShellTest, InitCreatesOneInstanceWithAPassword)
{
    // An empty password is refused. A second --init on the same directory fails and writes a "Msg
    // " line to stderr.
    EXPECT_NE(shell("--data " + data() + " --init -P ''").exitCode, 0);
    EXPECT_EQ(shell("--data " + data() + " --init -P pw1").exitCode, 0);
    Outcome again = shell("--data " + data() + " --init -P pw1");
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("Msg "), std::string::npos);
}

TEST_F(ShellTest, PrintsResultSetsAsTabSeparatedText)
{
    ASSERT_EQ(shell("--data " + data() + " --init -P pw1").exitCode, 0);
    // The password comes only from the environment here, with no -P option.
    Outcome o = shell(
        "--data " + data() + " -Q "
            + quote(
                "select 1 as a, NULL as b, 'x' as c union all select 2, 3, 'y' select 'z' as d"),
        "SQLCMDPASSWORD=pw1");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // Output format: a tab-separated header of column names, one line per row with NULL written
    // out, a blank line, and then the count. The count uses the singular "row" for 1.
    EXPECT_EQ(o.out,
              "a\tb\tc\n1\tNULL\tx\n2\t3\ty\n\n(2 rows affected)\nd\nz\n\n(1 row affected)\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(ShellTest, RunsScriptsSplitAtGoAndReportsErrors)
{
    ASSERT_EQ(shell("--data " + data() + " --init -P pw1").exitCode, 0);
    std::string script = dir + "/s.sql";
    {
        std::ofstream f(script, std::ios::binary);
        // The script begins with the UTF-8 byte-order mark and uses CRLF line ends. It also writes
        // GO in three forms, including lowercase with surrounding spaces, and each form must still
        // split the batches.
        f << "\xEF\xBB\xBF"
          << "create database QMXSMPack\r\nGO\r\nuse QMXSMPack\r\n"
          << "declare @x int set @x = 1\r\n  go  \r\n"
          << "create table T (a int)\r\ninsert into T values (1)\r\nGo\r\nselect a from T\r\n";
    }
    Outcome o = shell("--data " + data() + " -P pw1 -i " + quote(script));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The use statement prints the context message, and the declare batch prints nothing. The
    // insert prints its count with no header. The select prints its header, row, blank line and
    // count.
    EXPECT_EQ(o.out, "Changed database context to 'QMXSMPack'.\n(1 row affected)\na\n1\n\n(1 row "
                     "affected)\n");
    Outcome fail
        = shell("--data " + data() + " -P pw1 -d QMXSMPack -Q " + quote("select * from Missing"));
    EXPECT_NE(fail.exitCode, 0);
    EXPECT_EQ(fail.out, "");
    EXPECT_EQ(fail.err, "Msg 208, Level 16, State 1, Line 1\nInvalid object name 'Missing'.\n");
    EXPECT_NE(shell("--data " + data() + " -P wrong -Q " + quote("select 1")).exitCode, 0);
}

TEST_F(ShellTest, PrintsAMixedBatchInOrderAndExitsWithItsErrors)
{
    ASSERT_EQ(shell("--data " + data() + " --init -P pw1").exitCode, 0);
    // An empty env runs the shell with no password variable, so -P supplies the password.
    Outcome o = shell("--data " + data() + " -P pw1 -Q "
                          + quote("create table #T (K int primary key)\n"
                                  "insert into #T values (1)\n"
                                  "insert into #T values (1)\n"
                                  "select @@ERROR as e\n"
                                  "print 'done'"),
                      "");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "(1 row affected)\ne\n2627\n\n(1 row affected)\ndone\n");
    EXPECT_EQ(o.err, "Msg 2627, Level 14, State 1, Line 3\nViolation of PRIMARY KEY constraint "
                     "'PK_#T'. Cannot insert duplicate key in object 'dbo.#T'.\n");
}

TEST_F(ShellTest, ShellAndProgramShareOneInstance)
{
    ASSERT_EQ(shell("--data " + data() + " --init -P pw1").exitCode, 0);
    // A library session opens the same data directory while shell processes also use it.
    auto program = Session::open(dir + "/data", "sa", "pw1", "master");
    program->execute("create database QMXSMAccList use QMXSMAccList create table T (a int) insert "
                     "into T values (1)");
    Outcome o = shell("--data " + data() + " -P pw1 -d QMXSMAccList -Q "
                      + quote("insert into T values (2) select count(*) as n from T"));
    EXPECT_EQ(o.out, "(1 row affected)\nn\n2\n\n(1 row affected)\n") << o.err;
    BatchResult r = program->execute("select count(*) from T");
    EXPECT_EQ(cellText(r.resultSets[0].rows[0][0]), "2");
    // The drop fails while the program's session, which ran use on this database, is still open in
    // it.
    EXPECT_NE(
        shell("--data " + data() + " -P pw1 -Q " + quote("drop database QMXSMAccList")).exitCode,
        0);
}

TEST_F(ShellTest, ProgramDirectoryGivesTheDatabasesAndThePasswordOfItsLoginFile)
{
    const std::string home = dir + "/home";
    // The password contains a space and a semicolon, so the login file must yield it whole.
    ASSERT_EQ(shell("--data " + quote(home + "/Data") + " --init -P 'p w;1'").exitCode, 0);
    {
        std::ofstream f(home + "/QMXCMC.ini", std::ios::binary);
        // The [Other] section is read first and also holds an SAPassword. Login succeeds only if
        // the value from [LoginInfo] is the one used.
        f << "[Other]\r\nSAPassword=no\r\n[LoginInfo]\r\nSAPassword=p w;1\r\n";
    }
    Outcome o = shell("--home " + quote(home) + " -Q " + quote("select 1 as a"));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "a\n1\n\n(1 row affected)\n");
    // The password read from the file must not be echoed to stderr.
    EXPECT_EQ(o.err.find("p w;1"), std::string::npos);

    // A password given outright wins; a login file that cannot be read is named, not skipped.
    EXPECT_NE(shell("--home " + quote(home) + " -P wrong -Q " + quote("select 1")).exitCode, 0);
    ASSERT_EQ(std::remove((home + "/QMXCMC.ini").c_str()), 0);
    // A symlink that points to itself cannot be resolved, so opening the file fails whatever the
    // file permissions or the user.
    ASSERT_EQ(::symlink("QMXCMC.ini", (home + "/QMXCMC.ini").c_str()),
              0);  // unreadable even for root
    Outcome unreadable = shell("--home " + quote(home) + " -Q " + quote("select 1"));
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.err.find(home + "/QMXCMC.ini"), std::string::npos) << unreadable.err;
    // Passing --home together with --data is refused with exit code 2, which is distinct from the
    // 1 of a failed run.
    EXPECT_EQ(
        shell("--home " + quote(home) + " --data " + data() + " -Q " + quote("select 1")).exitCode,
        2);
}

}  // namespace
}  // namespace sqlengine::test
