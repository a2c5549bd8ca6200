#include "TdsFixture.h"

#include "ScriptedPrompter.h"
#include "common/Prompter.h"
#include "database/LinkDM.h"
#include "database/Probes.h"
#include "database/SqlHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace dataaccess;

namespace {

const char kEveryType[] = R"js({"password": "pw", "steps": [
    {"batch": "select * from T", "reply": [
        {"columns": [["I", "int"], ["B", "bigint"], ["F", "bit"], ["R", "float"],
                     ["D", "datetime"], ["V", "varchar(20)"], ["N", "nvarchar(20)"],
                     ["M", "money"], ["E", "decimal(18,2)"], ["K", "decimal(10,0)"],
                     ["L", "varchar(20)", "latin1"]],
         "rows": [[7, 9000000000, true, 1.5, "2026-12-13 10:20:30", "账套", "账套",
                   "12.3400", "-5.25", "42", "caf\u00e9"],
                  [null, null, null, null, null, null, null, null, null, null, null]]}]},
    {"batch": "insert into T_Options(Name) values ('账套') insert into T_Options(Name) values (N'財務')",
     "reply": [{"count": 1}, {"count": 1}]}]})js";

TEST_F(OdbcTdsTest, RowsOfEveryTypeTheProgramReadsWithNulls)
{
    OPEN_PEER(kEveryType);
    const RowSet rs = connection.query("select * from T");
    ASSERT_EQ(rs.columns(), QStringList({"I", "B", "F", "R", "D", "V", "N", "M", "E", "K", "L"}));
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.value(0, 0), QVariant(qlonglong(7)));
    EXPECT_EQ(rs.value(0, 1), QVariant(qlonglong(9000000000)));
    EXPECT_EQ(rs.value(0, 2), QVariant(qlonglong(1)));
    EXPECT_DOUBLE_EQ(rs.value(0, 3).toDouble(), 1.5);
    EXPECT_EQ(rs.value(0, 4).toString(), "2026-12-13 10:20:30.000");
    EXPECT_EQ(rs.value(0, 7).toDouble(), 12.34);
    EXPECT_EQ(rs.value(0, 8).toDouble(), -5.25);
    EXPECT_EQ(rs.value(0, 9), QVariant(qlonglong(42)));
    for (int c = 0; c < rs.columns().size(); ++c)
        EXPECT_TRUE(rs.value(1, c).isNull()) << c;
}

// varchar in a code page 936 collation, nvarchar, and varchar in code page 1252, in a
// process without a locale; and Chinese in the batch text reaches the server intact.
TEST_F(OdbcTdsTest, ChineseTextBothWaysAsVarcharAndNvarchar)
{
    OPEN_PEER(kEveryType);
    const RowSet rs = connection.query("select * from T");
    EXPECT_EQ(rs.fieldText(0, "V"), "账套");
    EXPECT_EQ(rs.fieldText(0, "N"), "账套");
    EXPECT_EQ(rs.fieldText(0, "L"), QString::fromUtf8("café"));
    const QString insert = "insert into T_Options(Name) values ('账套') insert into "
                           "T_Options(Name) values (N'財務')";
    EXPECT_EQ(connection.executeCounted(insert), 2);
    EXPECT_TRUE(peer->batches().contains(insert));
}

const char kLogin[] = R"js({"password": "pw", "steps": [
    {"batch": "select 1 as One", "database": "QMXSMAccList",
     "reply": [{"columns": [["One", "int"]], "rows": [[1]]}]}]})js";

TEST_F(OdbcTdsTest, TheProgramsConnectionTextReachesTheServerAsSa)
{
    ASSERT_TRUE(startPeer(kLogin));
    const QString dataSource = ".," + QString::number(peer->port());
    connection.open(TLinkData::BuildConnectionString(dataSource, "QMXSMAccList", "pw"));
    EXPECT_EQ(connection.currentDatabase(), "QMXSMAccList");
    EXPECT_EQ(connection.query("select 1 as One").firstValue().toInt(), 1);
    const QJsonObject login = peer->events().value(0);
    EXPECT_EQ(login.value("user").toString(), "sa");
    EXPECT_EQ(login.value("database").toString(), "QMXSMAccList");
    EXPECT_EQ(login.value("client_version").toString(), "74000004");
}

// Passwords the operator may type: the program's connection text carries each one whole.
TEST_F(OdbcTdsTest, PasswordsWithSeparatorsAndBracesLogIn)
{
    for (const char* password : {"p;w", "p}w", "{pw}", "p'w;}x", "口令;}1", "p=w; Data Source=x"}) {
        const QString typed = QString::fromUtf8(password);
        QJsonObject script {{"password", typed}, {"steps", QJsonArray()}};
        ASSERT_TRUE(startPeer(QJsonDocument(script).toJson())) << password;
        const QString dataSource = ".," + QString::number(peer->port());
        EXPECT_NO_THROW(
            connection.open(TLinkData::BuildConnectionString(dataSource, "master", typed)))
            << password;
        connection.close();
    }
}

TEST_F(OdbcTdsTest, ARefusedPasswordIsSqlServersLoginError)
{
    ASSERT_TRUE(startPeer(kLogin));
    try {
        connection.open(peer->odbcText("master", "wrong"));
        FAIL() << "logged in with a wrong password";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 18456);
        EXPECT_EQ(e.text(), "Login failed for user 'sa'.");
    }
    EXPECT_FALSE(connection.isOpen());

    // The link: one box when asked, the remembered server and password unchanged.
    ScriptedPrompter prompter;
    Prompter* previous = InstallPrompter(&prompter);
    TLinkData link(std::make_unique<OdbcConnection>(), std::make_unique<OdbcConnection>());
    const QString dataSource = ".," + QString::number(peer->port());
    EXPECT_FALSE(link.ConnectAccListDB(dataSource, "QMXSMAccList", "wrong", false));
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_TRUE(link.ConnectAccListDB(dataSource, "QMXSMAccList", "pw", true));
    EXPECT_FALSE(link.ConnectAccListDB(dataSource, "QMXSMAccList", "wrong", true));
    EXPECT_EQ(prompter.texts(),
              QStringList({"联接指定机器的数据库错误，请检查机器名或sa口令是否正确。"}));
    EXPECT_EQ(link.SAPassword(), "pw");
    InstallPrompter(previous);
}

const char kResults[] = R"js({"steps": [
    {"batch": "select 1 as A select 2 as B, 'x' as C",
     "reply": [{"columns": [["A", "int"]], "rows": [[1]]},
               {"columns": [["B", "int"], ["C", "varchar(1)"]], "rows": [[2, "x"]]}]},
    {"batch": "update T set K=1 update U set K=2 select count(*) as N from T",
     "reply": [{"count": 3}, {"count": 4}, {"columns": [["N", "int"]], "rows": [[3]]}]},
    {"batch": "update T set K=1 update U set K=2",
     "reply": [{"count": 3}, {"count": 4}]},
    {"batch": "update T set K=1 where 1=0", "reply": [{"count": 0}]},
    {"batch": "select 1 as A insert into T values (1) select 3 as C",
     "reply": [{"columns": [["A", "int"]], "rows": [[1]]},
               {"error": [2627, 1, 14, "Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'. The duplicate key value is (1)."]},
               {"columns": [["C", "int"]], "rows": [[3]]}]}]})js";

TEST_F(OdbcTdsTest, SeveralResultSetsInOneBatch)
{
    OPEN_PEER(kResults);
    // A query answers the last result set, as the embedded engine does.
    const RowSet last = connection.query("select 1 as A select 2 as B, 'x' as C");
    EXPECT_EQ(last.columns(), QStringList({"B", "C"}));
    EXPECT_EQ(last.fieldInt(0, "B"), 2);
    EXPECT_EQ(connection.query("update T set K=1 update U set K=2 select count(*) as N from T")
                  .fieldInt(0, "N"),
              3);
    EXPECT_EQ(connection.executeCounted("update T set K=1 update U set K=2"), 7);
    EXPECT_EQ(connection.executeCounted("update T set K=1 where 1=0"), 0);
    // An error in a later statement is the batch's error, whichever way it is sent.
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0)
                connection.query("select 1 as A insert into T values (1) select 3 as C");
            else
                connection.execute("select 1 as A insert into T values (1) select 3 as C");
            FAIL() << "the error of the second statement was lost";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), 2627);
        }
    }
}

const char kErrors[] = R"js({"steps": [
    {"batch": "drop database [QMXSM_A]", "reply": [
        {"error": [3702, 4, 16, "Cannot drop database \"QMXSM_A\" because it is currently in use."]}]},
    {"batch": "restore database [QMXSM_A] from disk='/x'", "reply": [
        {"error": [3101, 1, 16, "Exclusive access could not be obtained because the database is in use."]},
        {"error": [3013, 1, 16, "RESTORE DATABASE is terminating abnormally."]}]},
    {"batch": "insert into AccList values (1)", "reply": [
        {"error": [2627, 1, 14, "Violation of PRIMARY KEY constraint 'PK_AccList'. Cannot insert duplicate key in object 'dbo.AccList'. The duplicate key value is (1)."]}]},
    {"batch": "insert into T_ClientLog(LoginUser) values ('x')", "reply": [
        {"error": [8152, 14, 16, "String or binary data would be truncated."]},
        {"info": [3621, 0, 0, "The statement has been terminated."]}]},
    {"batch": "use QMXSMAccList drop database [QMXSM_A]", "reply": [
        {"use": "QMXSMAccList"},
        {"error": [3702, 4, 16, "Cannot drop database \"QMXSM_A\" because it is currently in use."]}]},
    {"batch": "select count(*) from AccList", "reply": [
        {"info": [50000, 1, 10, "a message of severity 10"]},
        {"columns": [["", "int"]], "rows": [[5]]}]}]})js";

TEST_F(OdbcTdsTest, ErrorsReachTheCallerWithSqlServersNumberAndText)
{
    OPEN_PEER(kErrors);
    struct Case {
        const char* batch;
        int number;
        const char* text;
    } cases[] = {
        {"drop database [QMXSM_A]", 3702,
         "Cannot drop database \"QMXSM_A\" because it is currently in use."},
        {"restore database [QMXSM_A] from disk='/x'", 3101,
         "Exclusive access could not be obtained because the database is in use."},
        {"insert into AccList values (1)", 2627,
         "Violation of PRIMARY KEY constraint 'PK_AccList'. Cannot insert duplicate key in "
         "object 'dbo.AccList'. The duplicate key value is (1)."},
        {"insert into T_ClientLog(LoginUser) values ('x')", 8152,
         "String or binary data would be truncated."},
        // The "Changed database context" message before it is no error.
        {"use QMXSMAccList drop database [QMXSM_A]", 3702,
         "Cannot drop database \"QMXSM_A\" because it is currently in use."},
    };
    for (const Case& c : cases) {
        try {
            connection.execute(c.batch);
            ADD_FAILURE() << "no error for " << c.batch;
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), c.number) << c.batch;
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << c.batch;
        }
    }
    // A message of severity 10 or less is no error; the connection stays usable.
    EXPECT_EQ(connection.query("select count(*) from AccList").firstValue().toInt(), 5);
}

TEST_F(OdbcTdsTest, TheHelpersThatSwallowErrorsStaySilent)
{
    OPEN_PEER(kErrors);
    ScriptedPrompter prompter;
    Prompter* previous = InstallPrompter(&prompter);
    EXPECT_FALSE(ExecuteSQL(connection, "drop database [QMXSM_A]"));
    EXPECT_FALSE(ExecuteSQL(connection, "restore database [QMXSM_A] from disk='/x'"));
    EXPECT_EQ(QueryCount(connection, "insert into AccList values (1)"), 0);
    EXPECT_EQ(QueryCount(connection, "select count(*) from AccList"), 5);
    EXPECT_TRUE(prompter.calls().isEmpty());
    InstallPrompter(previous);
}

const char kUse[] = R"js({"steps": [
    {"batch": "use [QMXSM_001]", "reply": [{"use": "QMXSM_001"}]},
    {"batch": "select count(*) from T_Operator", "database": "QMXSM_001",
     "reply": [{"columns": [["", "int"]], "rows": [[2]]}]},
    {"batch": "use master select count(*) from T_Operator", "database": "QMXSM_001",
     "reply": [{"use": "master"}, {"error": [208, 1, 16, "Invalid object name 'T_Operator'."]}]}]})js";

TEST_F(OdbcTdsTest, UseMovesTheConnection)
{
    OPEN_PEER(kUse);
    EXPECT_EQ(connection.currentDatabase(), "master");
    connection.execute("use [QMXSM_001]");
    EXPECT_EQ(connection.currentDatabase(), "QMXSM_001");
    EXPECT_EQ(connection.query("select count(*) from T_Operator").firstValue().toInt(), 2);
    // A batch that moves and then fails leaves the connection where the batch moved it.
    EXPECT_THROW(connection.execute("use master select count(*) from T_Operator"), DbError);
    EXPECT_EQ(connection.currentDatabase(), "master");
}

const char kLoss[] = R"js({"steps": [
    {"batch": "select 1 as One", "reply": [{"columns": [["One", "int"]], "rows": [[1]]}]},
    {"batch": "select * from AccList", "reply": [{"drop": true}]},
    {"batch": "update AccList set Closed=1", "reply": [{"count": 2}, {"drop": true}]}]})js";

TEST_F(OdbcTdsTest, ALostConnectionIsReportedAndStaysClosedUntilOpenedAgain)
{
    OPEN_PEER(kLoss);
    for (const char* batch : {"select * from AccList", "update AccList set Closed=1"}) {
        EXPECT_THROW(connection.query(batch), DbError) << batch;
        EXPECT_FALSE(connection.isOpen()) << batch;
        try {
            connection.query("select 1 as One");
            ADD_FAILURE() << "a closed connection answered";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), "The connection is closed.");
        }
        connection.open(peer->odbcText("master", "pw"));
        EXPECT_EQ(connection.query("select 1 as One").firstValue().toInt(), 1);
    }
}

const char kSlow[] = R"js({"steps": [
    {"batch": "backup database [QMXSM_A] to disk='/x'", "reply": [{"hold": true}]},
    {"batch": "select 1 as One", "reply": [{"columns": [["One", "int"]], "rows": [[1]]}]}]})js";

TEST_F(OdbcTdsTest, ALongBatchIsCancelledAtTheTimeLimitAndTheConnectionGoesOn)
{
    OPEN_PEER(kSlow);
    connection.setTimeLimit(1);
    EXPECT_THROW(connection.execute("backup database [QMXSM_A] to disk='/x'"), DbError);
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.query("select 1 as One").firstValue().toInt(), 1);
    bool attention = false;
    for (const QJsonObject& e : peer->events())
        attention = attention || e.value("event").toString() == "attention";
    EXPECT_TRUE(attention);
}

const char kTransactions[] = R"js({"steps": [
    {"batch": "delete from T_Options", "reply": [{"count": 4}]}]})js";

TEST_F(OdbcTdsTest, TransactionsReachTheServer)
{
    OPEN_PEER(kTransactions);
    connection.beginTransaction();
    connection.execute("delete from T_Options");
    connection.rollback();
    connection.beginTransaction();
    connection.execute("delete from T_Options");
    connection.commit();
    QStringList seen;
    for (const QJsonObject& e : peer->events()) {
        const QString kind = e.value("event").toString();
        if (kind == "transaction")
            seen << e.value("request").toString();
        else if (kind == "batch")
            seen << e.value("text").toString().simplified().toLower();
    }
    EXPECT_TRUE(seen.contains("rollback")) << seen.join(" | ").toStdString();
    EXPECT_TRUE(seen.contains("commit")) << seen.join(" | ").toStdString();
}

}  // namespace

namespace {

// The program asks for TDS 7.4; an older server answers with its own version and FreeTDS
// goes on with that one.
TEST_F(OdbcTdsTest, AnOlderServerIsSpokenToInItsOwnProtocolVersion)
{
    for (const char* version : {"7.1", "7.2", "7.3", "7.4"}) {
        const QByteArray script
            = QByteArray(R"js({"tds_version": ")js") + version + R"js(", "steps": [
            {"batch": "select * from T", "reply": [
                {"columns": [["I", "int"], ["V", "varchar(10)"], ["N", "nvarchar(10)"],
                             ["E", "decimal(18,2)"], ["D", "datetime"]],
                 "rows": [[1, "账套", "財務", "2.50", "2026-01-02 03:04:05"],
                          [null, null, null, null, null]]},
                {"count": 5}]}]})js";
        ASSERT_TRUE(startPeer(script));
        ASSERT_TRUE(QFile::exists(QFile::decodeName(qgetenv("FREETDSCONF")))) << version;
        OdbcConnection c;
        c.open(peer->odbcText("master", "pw"));
        const RowSet rs = c.query("select * from T");
        ASSERT_EQ(rs.rowCount(), 2) << version;
        EXPECT_EQ(rs.fieldText(0, "V"), "账套") << version;
        EXPECT_EQ(rs.fieldText(0, "N"), "財務") << version;
        EXPECT_EQ(rs.value(0, 3).toDouble(), 2.5) << version;
        EXPECT_EQ(rs.fieldText(0, "D"), "2026-01-02 03:04:05.000") << version;
        EXPECT_TRUE(rs.value(1, 1).isNull()) << version;
        EXPECT_EQ(c.executeCounted("select * from T"), 5) << version;
    }
}

// Each round of a loop talks to its own peer with the peer's FreeTDS configuration, never
// the system's.
TEST_F(OdbcTdsTest, ANewPeerKeepsItsConfigurationWhenTheOldOneEnds)
{
    const QByteArray before = qgetenv("FREETDSCONF");
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(startPeer(kLogin));
        const QString conf = QFile::decodeName(qgetenv("FREETDSCONF"));
        EXPECT_TRUE(QFile::exists(conf)) << round << " " << conf.toStdString();
    }
    peer.reset();
    EXPECT_EQ(qgetenv("FREETDSCONF"), before);
}

}  // namespace

namespace {

const char kVersion[] = R"js({"steps": [
    {"batch": "select @@Version as VersionName", "reply": [
        {"columns": [["VersionName", "nvarchar(300)"]], "rows": [["Microsoft SQL Server 2019 (RTM-CU8) (KB4577194) - 15.0.4073.23 (X64) \n\tSep 23 2020 16:03:08 \n\tCopyright (C) 2019 Microsoft Corporation\n\tDeveloper Edition (64-bit) on Windows 10 Pro 10.0 <X64> (Build 19041: ) (Hypervisor)\n"]]}]},
    {"batch": "select [filename] as [FileName] from master..sysdatabases  where name='master'",
     "reply": [{"columns": [["FileName", "nvarchar(260)"]],
                "rows": [["/var/opt/mssql/data/master.mdf"]]}]}]})js";

TEST_F(OdbcTdsTest, TheVersionProbeAndTheDataFolderOfAServer)
{
    OPEN_PEER(kVersion);
    QString text;
    EXPECT_EQ(GetSQLServerVersion(connection, text), 15);
    EXPECT_EQ(text, "15.0.4073.23");
    // Catalog names as the server spells them, so a case-sensitive server answers too.
    TLinkData link(std::make_unique<OdbcConnection>(), std::make_unique<OdbcConnection>());
    const QString dataSource = ".," + QString::number(peer->port());
    ASSERT_TRUE(link.ConnectAccListDB(dataSource, "master", "pw", false));
    EXPECT_EQ(link.GetMasterDataPath(), "/var/opt/mssql/data");
}

}  // namespace

namespace {

// The columns SQL Server 2008 answers "restore filelistonly" with (the first seven).
const char kFileList[] = R"js({"steps": [
    {"batch": "restore FileListOnly from disk = '/srv/backup/QMXSM_001.mdk'", "reply": [
        {"columns": [["LogicalName", "nvarchar(128)"], ["PhysicalName", "nvarchar(260)"],
                     ["Type", "char(1)"], ["FileGroupName", "nvarchar(128)"],
                     ["Size", "numeric(20,0)"], ["MaxSize", "numeric(20,0)"],
                     ["FileId", "bigint"]],
         "rows": [["QMXSM_001", "D:\\Data\\QMXSM_001.mdf", "D", "PRIMARY", "3145728", "35184372080640", 1],
                  ["QMXSM_001_log", "D:\\Data\\QMXSM_001_log.ldf", "L", null, "1048576", "2199023255552", 2]]}]},
    {"batch": "restore FileListOnly from disk = '/srv/backup/not-a-backup'", "reply": [
        {"error": [3241, 0, 16, "The media family on device '/srv/backup/not-a-backup' is incorrectly formed. SQL Server cannot process this media family."]},
        {"error": [3013, 1, 16, "RESTORE FILELIST is terminating abnormally."]}]}]})js";

TEST_F(OdbcTdsTest, BackupFileNamesAreReadFromTheServersFileList)
{
    OPEN_PEER(kFileList);
    ScriptedPrompter prompter;
    Prompter* previous = InstallPrompter(&prompter);
    QString data, log;
    EXPECT_TRUE(ReadBackupLogicalNames(connection, "/srv/backup/QMXSM_001.mdk", data, log));
    EXPECT_EQ(data, "QMXSM_001");
    EXPECT_EQ(log, "QMXSM_001_log");
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_FALSE(ReadBackupLogicalNames(connection, "/srv/backup/not-a-backup", data, log));
    EXPECT_EQ(prompter.texts(),
              QStringList({"您选择的备份文件不是有效的SQL Server数据库的备份文件。"}));
    InstallPrompter(previous);
}

}  // namespace
