/*
 * Runs the "accounts" command line through RunAccountsProgram on a BackupHome holding account set
 * A, checking exit status, output text and the databases afterwards. As the assertions show,
 * status 0 is success, 1 a refused or failed operation and 2 a usage error. The fixture closes its
 * own sessions before any command runs, so they do not hold what backup and restore change.
 */
#include "BackupHome.h"
#include "AccountsProgram.h"

#include "accounts/AccountBackup.h"
#include "accounts/AccountCode.h"
#include "accounts/AccountRestore.h"
#include "accounts/ContainerCodec.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

// "QMXCWSrv accounts" on a provisioned program directory holding account set A (marker "one").
class BackupCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
        // Read while the sessions are still open; passed to the commands that need A's admin
        // password.
        password = home.adminPassword(QStringLiteral("A"));
        // The program's own sessions must not hold what the commands change.
        home.link().UserDB().close();
        home.link().AccListDB().close();
    }

    Outcome accounts(const QStringList& args, std::optional<QString> adminPassword = std::nullopt)
    {
        return RunAccountsProgram(home.home().path(), args, adminPassword);
    }

    BackupHome home;
    QString password;
};

}  // namespace

TEST_F(BackupCommandLine, BackupThenRestoreUnderEachRule)
{
    // Default file name in the Backup folder; the password as the other commands take it.
    EXPECT_EQ(accounts({"backup", "A"}, QStringLiteral("wrong")).status, 1);
    const Outcome backup = accounts({"backup", "A"}, password);
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
    // The default name is built from code A and today's date, with .cwz, in the backup folder.
    const QString file
        = QDir(home.backupFolder())
              .filePath(DefaultContainerName(QStringLiteral("A"), QDate::currentDate())
                        + QStringLiteral(".cwz"));
    EXPECT_TRUE(IsBackupStamp(ReadFileStamp(file))) << backup.out.toStdString();
    EXPECT_TRUE(backup.out.startsWith(QStringLiteral("当前账套数据库备份成功。")));
    // Changes A after the backup, so a later restore shows whether A's data was replaced.
    home.setMarker(QStringLiteral("A"), QStringLiteral("changed"));

    // Taken, no option: the reason names the code and both ways on, not the window's question.
    const Outcome taken = accounts({"restore", file});
    EXPECT_EQ(taken.status, 1);
    EXPECT_TRUE(taken.err.contains(QStringLiteral("\"A\"的账套已存在"))) << taken.err.toStdString();
    EXPECT_TRUE(taken.err.contains(QStringLiteral("--overwrite"))) << taken.err.toStdString();
    EXPECT_TRUE(taken.err.contains(QStringLiteral("--code"))) << taken.err.toStdString();
    EXPECT_FALSE(taken.err.contains(QStringLiteral("选择\"是\""))) << taken.err.toStdString();
    // The refusal is a single line of text.
    EXPECT_EQ(taken.err.trimmed().count(QLatin1Char('\n')), 0);
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("changed"));

    // Under a new code; then that code is taken too.
    const Outcome renamed = accounts({"restore", file, "--code", "B"});
    ASSERT_EQ(renamed.status, 0) << renamed.err.toStdString();
    EXPECT_EQ(home.marker(QStringLiteral("B")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRow(QStringLiteral("B")), QStringLiteral("甲|0"));
    // B now exists, so the same restore is refused.
    EXPECT_EQ(accounts({"restore", file, "--code", "B"}).status, 1);

    // A new code meets the code rule.
    const Outcome outside = accounts({"restore", file, "--code", "../x"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.err.trimmed(), CodeCharacterProblem(QStringLiteral("../x")));
    EXPECT_EQ(home.accListRows(QStringLiteral("../x")), 0);

    // Overwrite, only with the password of the set replaced.
    const Outcome wrong = accounts({"restore", file, "--overwrite"}, QStringLiteral("wrong"));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err.trimmed(), RestoreTexts::WrongOverwritePassword);
    const Outcome overwrite = accounts({"restore", file, "--overwrite"}, password);
    ASSERT_EQ(overwrite.status, 0) << overwrite.err.toStdString();
    // A holds the backed-up marker again and still has exactly one list row.
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRows(QStringLiteral("A")), 1);
}

TEST_F(BackupCommandLine, PlainBackupsDamageAndUsage)
{
    const QString plain = QDir(home.backupFolder()).filePath(QStringLiteral("A.mdk"));
    // A plain database backup, not a container, is restored under a new code too.
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSM_A] to disk = '%1'").arg(plain));
    const Outcome restored = accounts({"restore", plain, "--code", "P"});
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(home.marker(QStringLiteral("P")), QStringLiteral("one"));

    const QString cut = QDir(home.backupFolder()).filePath(QStringLiteral("cut.cwz"));
    ASSERT_TRUE(PackBackupFile(plain, cut, MakeBackupStamp(QStringLiteral("A"), {})));
    // Cutting the last 10 bytes damages the container, so restore fails with status 1 and lists no
    // row for Q.
    QFile(cut).resize(QFileInfo(cut).size() - 10);
    const Outcome damaged = accounts({"restore", cut, "--code", "Q"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.err.startsWith(QStringLiteral("备份文件已损坏，不能恢复：")))
        << damaged.err.toStdString();
    EXPECT_EQ(home.accListRows(QStringLiteral("Q")), 0);

    // A missing file, --code with no value, a 25-character code and backup without a code are
    // usage errors, status 2.
    EXPECT_EQ(accounts({"restore"}).status, 2);
    EXPECT_EQ(accounts({"restore", plain, "--code"}).status, 2);
    EXPECT_EQ(accounts({"restore", plain, "--code", QString(25, QLatin1Char('x'))}).status, 2);
    EXPECT_EQ(accounts({"backup"}).status, 2);
}
