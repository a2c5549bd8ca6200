// Databases of an instance: use, logins, three-part names across many databases, backup and
// restore through the statement texts the program sends, and several sessions at once.
#include "EngineFixture.h"

#include <filesystem>
#include <fstream>

namespace sqlengine::test {
namespace {

// Adds nothing to EngineTest, so each test starts from a newly created instance in its own
// temporary folder, with one session opened on master.
class DatabaseTest : public EngineTest {};

TEST_F(DatabaseTest, OpeningChecksLoginAndDatabase)
{
    EXPECT_EQ(session->currentDatabase(), "master");
    // Returns the SqlError number that Session::open throws for these credentials, or 0 when it
    // opens; a session that does open is dropped at once.
    auto numberOf
        = [&](const std::string& login, const std::string& password, const std::string& db) {
              try {
                  Session::open(dir + "/data", login, password, db);
              } catch (const SqlError& e) {
                  return e.number();
              }
              return 0;
          };
    // A wrong password and an unknown login both give 18456, so the number alone does not tell
    // which part was wrong.
    EXPECT_EQ(numberOf("sa", "wrong", ""), 18456);
    EXPECT_EQ(numberOf("bob", kPassword, ""), 18456);
    EXPECT_EQ(numberOf("sa", kPassword, "NoSuchDb"), 4060);
    // Database names match without regard to case, so MASTER opens master.
    EXPECT_EQ(numberOf("sa", kPassword, "MASTER"), 0);
    // A folder that holds no instance also throws SqlError; its number is not checked.
    EXPECT_THROW(Session::open(dir + "/nothing", "sa", kPassword, ""), SqlError);
}

// Whether the process maps the file: a mapped page stays in the resident figure of a program
// that lives long, so only the server's sessions ask for it.
bool ProcessMaps(const std::string& path)
{
    // Each line of /proc/self/maps ends with the path of the mapped file, so only the tail of each
    // line is compared.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size()
            && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

TEST_F(DatabaseTest, OnlyServerSessionsReadPagesThroughAMapping)
{
    run("create database Mapped create table Mapped..T (a int) insert into Mapped..T values (1)");
    const std::string file = dir + "/data/Mapped.mdf";
    ASSERT_TRUE(std::filesystem::exists(file));
    session.reset();  // the last connection's close moves the pages from the log into the file
    {
        // Opened without a PageReads argument, this session must read the file without mapping it;
        // it closes at the end of the block, before the mapped session opens.
        auto cached = Session::open(dir + "/data", "sa", kPassword, "Mapped");
        cached->execute("select a from T");
        EXPECT_FALSE(ProcessMaps(file));
    }
    auto mapped = Session::open(dir + "/data", "sa", kPassword, "Mapped", PageReads::Mapped);
    mapped->execute("select a from T");
    EXPECT_TRUE(ProcessMaps(file));
}

TEST_F(DatabaseTest, UseSwitchesTheCurrentDatabase)
{
    run("create database QMXSMAccList");
    // A missing database fails with 911, and the current database stays master.
    EXPECT_EQ(errorOf("use NoSuchDb"), 911);
    // Use matches the name without regard to case, and the rest of the batch runs in the new
    // database; currentDatabase reports the name as it was created, not as it was written.
    run("use qmxsmacclist create table T (a int) insert into T values (1)");
    EXPECT_EQ(session->currentDatabase(), "QMXSMAccList");
    // Use can switch back within the same batch, and the three-part name still reaches T in the
    // other database.
    EXPECT_EQ(scalar("use master select count(*) from QMXSMAccList.dbo.T"), "1");
    EXPECT_EQ(session->currentDatabase(), "master");
    // Back in master, the unqualified T no longer resolves and fails with 208.
    EXPECT_EQ(errorOf("select * from T"), 208);
    EXPECT_EQ(scalar(" select count(*) from master.dbo.sysdatabases  where name = N'qmxsmacclist'"),
              "1");
    // FileName holds the full path of a database's data file, here master.mdf under the instance's
    // data folder.
    EXPECT_EQ(scalar(" select [FileName] from master..sysdatabases  where Name='master'"),
              dir + "/data/master.mdf");
    // An unknown database in a three-part name gives the same 911 as use.
    EXPECT_EQ(errorOf("select * from NoSuchDb..T"), 911);
}

TEST_F(DatabaseTest, ManyDatabasesInTurnStayReachable)
{
    // For i = 3 this makes QMXSM_103, with one T_Operator row whose password is pw3.
    for (int i = 0; i < 14; ++i) {
        std::string name = "QMXSM_" + std::to_string(100 + i);
        run("create database " + name + " create table [" + name
            + "]..T_Operator (KeyID int, [Password] varchar(20))"
              " insert into ["
            + name + "]..T_Operator values (1, 'pw" + std::to_string(i) + "')");
    }
    // Reading all 14 databases twice, in order, checks that each one stays reachable after the
    // others have been used.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(scalar("select [Password] from [QMXSM_" + std::to_string(100 + i)
                             + "]..T_Operator where KeyID=1"),
                      "pw" + std::to_string(i));
}

TEST_F(DatabaseTest, RestoreTemplateMovesAndRenamesLogicalFiles)
{
    run("create database QMXSMAccList create database QMXSM_001");
    run("create table QMXSM_001..T_Operator (KeyID int, Password varchar(20)) insert into "
        "QMXSM_001..T_Operator values (1, 'x')");
    std::string backup = dir + "/b1.bak";
    run("backup database [QMXSM_001] to disk ='" + backup + "'");
    // FileListOnly returns one result set with a row for each file: the data file first, with type
    // D and the database name as its logical name, then the log with type L.
    BatchResult list = run(" restore FileListOnly from disk = '" + backup + "'");
    ASSERT_EQ(list.resultSets.size(), 1u);
    const ResultSet& files = list.resultSets[0];
    ASSERT_EQ(files.rows.size(), 2u);
    EXPECT_EQ(files.columns[0], "LogicalName");
    EXPECT_EQ(files.columns[2], "Type");
    EXPECT_EQ(cellText(files.rows[0][0]), "QMXSM_001");
    EXPECT_EQ(cellText(files.rows[0][2]), "D");
    EXPECT_EQ(cellText(files.rows[1][2]), "L");

    std::string data = dir + "/data";
    // The script keeps the form the program sends: CRLF line ends, blank lines, repeated use
    // master and trailing spaces after the last name. Each move names a logical file of the backup
    // and gives its new path.
    std::string script = "use master\r\n"
                         "restore database [QMXSM_002]\r\n"
                         "from disk = '"
                         + backup
                         + "'\r\n"
                           "with move 'QMXSM_001' to '"
                         + data
                         + "/QMXSM_002.mdf',\r\n"
                           "     move 'QMXSM_001_log' to '"
                         + data
                         + "/QMXSM_002_log.ldf', Replace\r\n"
                           "\r\n"
                           "use master\r\n"
                           "alter Database [QMXSM_002]\r\n"
                           "modify file (name=[QMXSM_001],NewName=[QMXSM_002])\r\n"
                           "\r\n"
                           "use master\r\n"
                           "alter Database [QMXSM_002]\r\n"
                           "modify file (name=[QMXSM_001_log],NewName=[QMXSM_002_log])\r\n"
                           "\r\n"
                           "use QMXSMAccList   \r\n";
    run(script);
    // After the whole script, the current database is the one named by its last use, with the
    // trailing spaces dropped.
    EXPECT_EQ(session->currentDatabase(), "QMXSMAccList");
    EXPECT_EQ(scalar("select [Password] from [QMXSM_002]..T_Operator where KeyID=1"), "x");
    std::string back = dir + "/b2.bak";
    run("backup database [QMXSM_002] to disk ='" + back + "'");
    // The new backup lists QMXSM_002 as its logical data name, so the first modify file did rename
    // it.
    EXPECT_EQ(scalar("restore FileListOnly from disk = '" + back + "'"), "QMXSM_002");

    // Replacing a database this session has attached gives the new content.
    run("update QMXSM_002..T_Operator set Password='changed'");
    // With Replace, restoring over a database this session has attached brings back the backed-up
    // 'x' and discards 'changed'.
    run("restore database [QMXSM_002] from disk = '" + back + "' with Replace");
    EXPECT_EQ(scalar("select [Password] from [QMXSM_002]..T_Operator"), "x");
    // Without Replace, restoring over an existing database fails with 3154.
    EXPECT_EQ(errorOf("restore database [QMXSM_002] from disk = '" + back + "'"), 3154);
}

TEST_F(DatabaseTest, DatabaseInUseCannotBeDroppedOrReplaced)
{
    run("create database QMXSM_001");
    std::string backup = dir + "/b.bak";
    run("backup database QMXSM_001 to disk = '" + backup + "'");
    auto other = openSession("QMXSM_001");
    // While another session uses the database, both the drop and the restore must fail; only a
    // nonzero number is required.
    EXPECT_NE(errorOf(" if exists (select name from master.dbo.sysdatabases  where "
                      "name='QMXSM_001') drop database [QMXSM_001]"),
              0);
    EXPECT_NE(errorOf("restore database [QMXSM_001] from disk = '" + backup + "' with Replace"), 0);
    EXPECT_EQ(other->execute("select count(*) from sysobjects").resultSets.size(), 1u);
    // A session cannot drop the database it is in.
    EXPECT_THROW(other->execute("drop database QMXSM_001"), SqlError);
    // Closing the other session frees the database, so the same drop now succeeds.
    other.reset();
    run(" if exists (select name from master.dbo.sysdatabases  where name='QMXSM_001') drop "
        "database [QMXSM_001]");
    EXPECT_EQ(scalar("select count(*) from master..sysdatabases where name='QMXSM_001'"), "0");
    EXPECT_EQ(errorOf("drop database QMXSM_001"), 3701);
}

TEST_F(DatabaseTest, SessionsSeeEachOthersCommittedRows)
{
    run("create database QMXSMAccList");
    auto a = openSession("QMXSMAccList");
    auto b = openSession("QMXSMAccList");
    // Neither session opens a transaction, so each statement's rows are seen by the other session
    // as soon as the statement ends.
    a->execute("create table AccList (KeyID int not null primary key, DBName varchar(32))");
    a->execute("insert into AccList values (1, 'Sample')");
    BatchResult r = b->execute("select DBName from AccList where KeyID=1");
    ASSERT_EQ(r.resultSets[0].rows.size(), 1u);
    EXPECT_EQ(cellText(r.resultSets[0].rows[0][0]), "Sample");
    b->execute("insert into AccList values (2, 'x')");
    EXPECT_EQ(cellText(a->execute("select count(*) from AccList").resultSets[0].rows[0][0]), "2");
}

TEST_F(DatabaseTest, SaPasswordChangeTakesEffect)
{
    run("alter login sa with password = 'New#Pass1'");
    // After the change the old password is refused and the new one accepted, while the fixture's
    // session, opened before the change, keeps running batches.
    EXPECT_THROW(Session::open(dir + "/data", "sa", kPassword, ""), SqlError);
    EXPECT_NO_THROW(Session::open(dir + "/data", "sa", "New#Pass1", ""));
    EXPECT_EQ(errorOf("alter login bob with password = 'x'"), 15151);
}

}  // namespace
}  // namespace sqlengine::test
