/*
 * Tests ReadBackupLogicalNames, which takes a connection, a backup path and two out-parameters and
 * returns whether it found the data and log logical names. BackupNamesTest uses LinkTest's
 * embedded engine, so a real backup must give the names that sysdatabases holds, and a junk or
 * missing file must give false with one Info prompt. FileListTest swaps the engine for a
 * connection that returns a fixed file list, to check how the rows are scanned without any server.
 */
#include "LinkFixture.h"
#include "database/SqlHelpers.h"
#include "dataaccess/SqlQuote.h"

#include <QDir>
#include <QFile>

using dataaccess::RowSet;

namespace {

// The tests compare prompt text exactly, so these strings must match the messages the code under
// test shows, character for character.
const QString kNotABackup
    = QStringLiteral("您选择的备份文件不是有效的SQL Server数据库的备份文件。");
const QString kNoDatabase = QStringLiteral("您选择的备份文件中没有要恢复的数据库！");

// Answers every query with one fixed file list.
class FileListConnection : public dataaccess::Connection {
public:
    // The rows are moved in once, and query returns them for any SQL, so the test does not depend
    // on how ReadBackupLogicalNames words its query; isOpen reports true and every other call does
    // nothing.
    explicit FileListConnection(RowSet files) : files_(std::move(files)) {}
    void open(const QString&) override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void execute(const QString&) override {}
    RowSet query(const QString&) override { return files_; }
    void beginTransaction() override {}
    void commit() override {}
    void rollback() override {}

private:
    RowSet files_;
};

// The ASSERT on the count only returns from this helper, so the calling test goes on after a count
// mismatch.
void expectOneInfo(const ScriptedPrompter& prompter, const QString& text)
{
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, PromptKind::Info);
    EXPECT_EQ(prompter.calls()[0].text, text);
    EXPECT_EQ(prompter.calls()[0].caption, "提示");
}

class BackupNamesTest : public LinkTest {};

// Only the prompter: the file list comes from a stand-in connection.
class FileListTest : public ::testing::Test {
protected:
    // TearDown puts back the prompter that SetUp replaced, so no later code is left holding a
    // pointer to this test's prompter.
    void SetUp() override { previous = InstallPrompter(&prompter); }
    void TearDown() override { InstallPrompter(previous); }
    ScriptedPrompter prompter;
    Prompter* previous = nullptr;
};

}  // namespace

TEST_F(BackupNamesTest, AGoodBackupGivesItsDataAndLogNames)
{
    connectMaster();
    run("create database QMXSM_001");
    // The apostrophe and brackets in the directory name make the backup path test the quoting of
    // both SqlText here and the callee's own query.
    QDir(home.path()).mkdir("it's [dir]");
    const QString backup = home.file("it's [dir]/b.bak");
    run("backup database [QMXSM_001] to disk = " + SqlText(backup));

    QString data, log;
    ASSERT_TRUE(ReadBackupLogicalNames(link->AccListDB(), backup, data, log));
    EXPECT_EQ(data,
              scalar("select DataLogicalName from master..sysdatabases where name='QMXSM_001'"));
    EXPECT_EQ(log,
              scalar("select LogLogicalName from master..sysdatabases where name='QMXSM_001'"));
    EXPECT_FALSE(data.isEmpty());
    EXPECT_NE(data, log);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(BackupNamesTest, AFileThatIsNoBackupIsReportedOnce)
{
    connectMaster();
    const QString junk = home.file("junk.bak");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a backup at all");
    file.close();
    // The prompter is cleared on each pass, so each of the two paths must produce exactly one
    // message by itself.
    for (const QString& path : {junk, home.file("missing.bak")}) {
        prompter.clear();
        QString data = "unchanged", log = "unchanged";
        EXPECT_FALSE(ReadBackupLogicalNames(link->AccListDB(), path, data, log));
        expectOneInfo(prompter, kNotABackup);
    }
}

TEST_F(FileListTest, AListWithoutADataOrLogFileIsReportedOnce)
{
    const QStringList columns = {"LogicalName", "PhysicalName", "Type"};
    struct Case {
        QList<QVariantList> rows;
        bool found;
        QString data, log;
    };
    // Each case gives the file rows, whether names should be found, and the expected names; in the
    // last case lower-case "l" and "d" count as log and data, and the first row of each kind wins
    // over Log2 and Data2.
    const Case cases[] = {
        {{{"Acc", "a.mdf", "D"}}, false, {}, {}},
        {{{"Acc_log", "a.ldf", "L"}}, false, {}, {}},
        {{}, false, {}, {}},
        {{{"Log1", "", "l"}, {"Data1", "", "d"}, {"Data2", "", "D"}, {"Log2", "", "L"}},
         true,
         "Data1",
         "Log1"},
    };
    for (const Case& c : cases) {
        prompter.clear();
        FileListConnection connection(RowSet(columns, c.rows));
        QString data, log;
        EXPECT_EQ(ReadBackupLogicalNames(connection, "x.bak", data, log), c.found);
        if (c.found) {
            EXPECT_EQ(data, c.data);
            EXPECT_EQ(log, c.log);
            EXPECT_TRUE(prompter.calls().isEmpty());
        } else {
            expectOneInfo(prompter, kNoDatabase);
        }
    }
}
