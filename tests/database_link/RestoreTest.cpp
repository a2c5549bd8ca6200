/*
 * Tests restoring a backup under a chosen database name, the stored Restore.sql template and how
 * values are filled into it, and how the data directory is found from master's file. The
 * RestoreTest fixture connects to master, creates QMXSM_Src holding an option row 'Books', and
 * backs it up to a file whose name contains an apostrophe, so every restore also passes a quoted
 * path. MasterFileConnection stands in for a live connection where only master's file name
 * matters.
 */
#include "LinkFixture.h"
#include "database/Probes.h"
#include "dataaccess/SqlQuote.h"
#include "scripts/Scripts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Answers every query with one row holding the given FileName.
class MasterFileConnection : public dataaccess::Connection {
public:
    explicit MasterFileConnection(QString fileName) : fileName_(std::move(fileName)) {}
    void open(const QString&) override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void execute(const QString&) override {}
    // Ignores the statement and returns the single FileName row whatever is asked.
    dataaccess::RowSet query(const QString&) override
    {
        return dataaccess::RowSet({"FileName"}, {{fileName_}});
    }
    void beginTransaction() override {}
    void commit() override {}
    void rollback() override {}

private:
    QString fileName_;
};

class RestoreTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        connectMaster();
        createAccountSet("QMXSM_Src", "admin");
        run("insert into QMXSM_Src..T_Options values (1, 'AccSetName', 'Books')");
        backup = home.file("src's.bak");
        run("backup database [QMXSM_Src] to disk = " + SqlText(backup));
    }

    // The column name is pasted in unquoted; only the database name is quoted as text.
    QString logicalName(const QString& db, const char* column)
    {
        return scalar(QString("select %1 from master..sysdatabases where name=").arg(column)
                      + SqlText(db));
    }

    QString backup;
};

}  // namespace

TEST(RestoreTemplate, IsStoredWithItsFourteenCrLfLines)
{
    const QString text = StoredScript("Restore.sql");
    EXPECT_EQ(text.count("\r\n"), 14);
    EXPECT_TRUE(text.startsWith("use master\r\nrestore database [##DBName]\r\n"));
    EXPECT_TRUE(
        text.endsWith("modify file (name=[##LDFLogicName],NewName=[##DBName_log])\r\n\r\n"));
    // No two LFs sit side by side, so no blank line ends in a bare LF.
    EXPECT_FALSE(text.contains('\n' + QString("\n")));
}

TEST(RestoreTemplate, ValuesAreQuotedForTheirPlaceAndNeverReplacedAgain)
{
    const PlaceholderValues values = {
        {"##MDKFile", "/b/it's ##DBName.bak"},
        {"##DBName", "QMXSM_a]b"},
        {"##MDFLogicName", "x'y]z"},
    };
    struct Case {
        QString text, filled;
    };
    // Each value is quoted for where it lands: apostrophes doubled inside quotes, closing brackets
    // doubled inside brackets. Names match regardless of case, so ##dbname_log takes ##DBName and
    // keeps _log. Text put in is not scanned again, so the ##DBName inside the file value stays,
    // and unknown placeholders are left as they are.
    const Case cases[] = {
        {"from disk = '##MDKFile'", "from disk = '/b/it''s ##DBName.bak'"},
        {"[##DBName] [##dbname_log]", "[QMXSM_a]]b] [QMXSM_a]]b_log]"},
        {"move '##MDFLogicName' name=[##MDFLogicName]", "move 'x''y]z' name=[x'y]]z]"},
        {"##Unknown ## '#'", "##Unknown ## '#'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillRestoreTemplate(c.text, values), c.filled) << c.text.toStdString();
}

TEST_F(RestoreTest, RestoresUnderANewNameWithFilesAndLogicalNamesAfterIt)
{
    // The new name drives both logical names, name and name_log, and both file names in the data
    // directory.
    ASSERT_TRUE(link->RestoreDatabase(backup, "QMXSM_New"));
    EXPECT_TRUE(link->UserDB().isOpen());
    EXPECT_EQ(link->UserDB().query("select TxtValue from T_Options").firstValue().toString(),
              "Books");
    EXPECT_EQ(logicalName("QMXSM_New", "DataLogicalName"), "QMXSM_New");
    EXPECT_EQ(logicalName("QMXSM_New", "LogLogicalName"), "QMXSM_New_log");
    const QString dataFile = dataDir() + QDir::separator() + "QMXSM_New.mdf";
    EXPECT_EQ(scalar("select FileName from master..sysdatabases where name='QMXSM_New'"), dataFile);
    EXPECT_TRUE(QFileInfo::exists(dataFile));
    EXPECT_TRUE(QFileInfo::exists(dataDir() + QDir::separator() + "QMXSM_New_log.ldf"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(RestoreTest, RestoresOverAnExistingDatabaseReplacingIt)
{
    createAccountSet("QMXSM_002", "other");
    // An odd logical name shows the restore resets it rather than keeping it.
    run("alter database [QMXSM_002] modify file (name=[QMXSM_002], NewName=[Odd])");
    ASSERT_TRUE(link->ConnectUserDB("QMXSM_002", false));  // in use by our own link
    ASSERT_TRUE(link->RestoreDatabase(backup, "QMXSM_002"));
    EXPECT_EQ(link->UserDB().query("select [Password] from T_Operator").firstValue().toString(),
              "admin");
    EXPECT_EQ(logicalName("QMXSM_002", "DataLogicalName"), "QMXSM_002");
    EXPECT_EQ(logicalName("QMXSM_002", "LogLogicalName"), "QMXSM_002_log");
}

TEST_F(RestoreTest, AnUnusableBackupFailsWithItsMessageAndNothingIsCreated)
{
    // A backup file that does not exist yields exactly one message and no QMXSM_X entry in master.
    EXPECT_FALSE(link->RestoreDatabase(home.file("missing.bak"), "QMXSM_X"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].text, "您选择的备份文件不是有效的SQL Server数据库的备份文件。");
    EXPECT_EQ(scalar("select count(*) from master..sysdatabases where name='QMXSM_X'"), "0");
}

TEST_F(RestoreTest, DataDirectoryIsWhereMasterLives)
{
    EXPECT_EQ(link->GetMasterDataPath(), QDir::toNativeSeparators(dataDir()));
    EXPECT_EQ(link->GetDataDir(), QDir::toNativeSeparators(dataDir()));
    // Without the account-list connection master's path cannot be read, so GetDataDir falls back
    // to GetSQLServerDataDir under the program home.
    link->AccListDB().close();
    EXPECT_EQ(link->GetMasterDataPath(), "");
    EXPECT_EQ(link->GetDataDir(), GetSQLServerDataDir());
    EXPECT_EQ(GetSQLServerDataDir(), QDir::toNativeSeparators(home.path() + "/Data"));
}

#ifndef Q_OS_WIN
TEST(MasterDataPath, IsTheFolderBeforeTheNativeSeparatorAndMaster)
{
    struct Case {
        QString fileName, path;
    };
    // The path is what comes before the last native separator followed by master, matched with
    // letter case kept: /a/masterpiece/master.mdf gives /a/masterpiece, and /master.mdf gives an
    // empty root.
    const Case cases[] = {
        {"/srv/sql/data/master.mdf", "/srv/sql/data"},
        {"/d/master.mdf", "/d"},
        {"/master.mdf", ""},                              // the root folder
        {"/srv/data/MASTER.mdf", ""},                     // the search keeps letter case
        {"C:\\Data\\master.mdf", ""},                     // not this system's separator
        {"/a/masterpiece/master.mdf", "/a/masterpiece"},  // the folder that holds the file
        {"/mnt/master/qmx/Data/master.mdf", "/mnt/master/qmx/Data"},
    };
    for (const Case& c : cases) {
        // Only the second connection answers with master's file name; the first answers an empty
        // one.
        TLinkData link(std::make_unique<MasterFileConnection>(""),
                       std::make_unique<MasterFileConnection>(c.fileName));
        EXPECT_EQ(link.GetMasterDataPath(), c.path) << c.fileName.toStdString();
    }
}
#endif
