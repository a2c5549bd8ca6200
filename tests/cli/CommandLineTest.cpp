#include "ProvisionHome.h"
#include "AccountsProgram.h"
#include "accounts/AccountTexts.h"
#include "cli/AccountsCommand.h"
#include "common/ConfigFiles.h"
#include "common/ServerLock.h"
#include "database/Provisioning.h"
#include "dataaccess/SqlQuote.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>
#include <optional>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ProvisionSystemDatabases(home.link()));
        // The program's own sessions must not hold what the commands change.
        home.link().UserDB().close();
        home.link().AccListDB().close();
    }

    // The program, as an operator or a script runs it: standard input is not a terminal.
    Outcome accounts(const QStringList& args, std::optional<QString> adminPassword = QString())
    {
        return RunAccountsProgram(home.home().path(), args, adminPassword);
    }

    QString list() { return accounts({"list"}).out; }

    // A database that reads as an account set: administrator password "", AccSetName name.
    void createUnlisted(const QString& code, const QString& name)
    {
        const QString db = SqlName("QMXSM_" + code);
        home.execute("master", "create database " + db);
        home.execute("master", "create table " + db
                                   + "..T_Options (KeyID int, Name varchar(64), "
                                     "TxtValue varchar(1000)) insert into "
                                   + db + "..T_Options values (1, 'AccSetName', " + SqlText(name)
                                   + ")");
    }

    ProvisionHome home;
};

TEST_F(CommandLineTest, UsageErrorsExitTwo)
{
    const QList<QStringList> cases = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"delete"},
        {"rename", "Sample"},
        {"rename", "Sample", ""},
        {"--bogus", "list"},
    };
    for (const QStringList& args : cases) {
        const Outcome outcome = accounts(args);
        EXPECT_EQ(outcome.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains("usage:")) << outcome.err.toStdString();
    }
}

TEST_F(CommandLineTest, HelpNeedsNoDisplayAndNoDatabase)
{
    for (const QStringList& args : QList<QStringList> {{"--help"}, {"accounts", "--help"}}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"), args);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().contains("attachable"));
    }
}

TEST_F(CommandLineTest, ListRenameDeleteUndoPurge)
{
    EXPECT_EQ(list(), "Sample\t财务例子账\tlisted\n");
    const QString awkward = "财贸'一]号 -- /* x";
    ASSERT_EQ(accounts({"rename", "Sample", awkward}).status, 0);
    ASSERT_EQ(accounts({"delete", "sample"}).status, 0);  // codes compare as the database does
    EXPECT_EQ(list(), "Sample\t" + awkward + "\trecycled\n");
    ASSERT_EQ(accounts({"undo", "Sample"}).status, 0);
    ASSERT_EQ(accounts({"delete", "Sample"}).status, 0);
    EXPECT_TRUE(home.databases().contains("QMXSM_Sample"));
    ASSERT_EQ(accounts({"purge", "Sample"}).status, 0);
    EXPECT_EQ(list(), "");
    EXPECT_FALSE(home.databases().contains("QMXSM_Sample"));
}

TEST_F(CommandLineTest, RefusalsExitOneWithTheReason)
{
    struct Case {
        QStringList args;
        std::optional<QString> password;
        QString reason;
    };
    const Case cases[] = {
        {{"delete", "Sample"}, "wrong", "您输入的当前选中账套的管理员口令不正确，不能删除该账套。"},
        {{"rename", "Sample", "x"},
         "wrong",
         "您输入的当前选中账套的管理员口令不正确，不能修改该账套名称。"},
        {{"delete", "Sample"}, std::nullopt, "QMXCWSRV_ADMIN_PASSWORD"},
        {{"delete", "Nothing"}, "", "账套列表中没有代号为\"Nothing\"的账套。"},
        {{"undo", "Sample"}, "", "账套回收站中没有代号为\"Sample\"的账套。"},
        {{"purge", "Sample"}, "", "账套回收站中没有代号为\"Sample\"的账套。"},
        {{"attach", "Sample"}, "", "没有可引入的代号为\"Sample\"的账套"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = accounts(c.args, c.password);
        EXPECT_EQ(outcome.status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(c.reason)) << outcome.err.toStdString();
    }
    EXPECT_EQ(list(), "Sample\t财务例子账\tlisted\n");
}

TEST_F(CommandLineTest, WrongPasswordsOfTheRecycleBin)
{
    ASSERT_EQ(accounts({"delete", "Sample"}).status, 0);
    EXPECT_TRUE(accounts({"undo", "Sample"}, "x")
                    .err.contains(AccountTexts::WrongPassword(AccountTexts::RefuseUndo)));
    EXPECT_TRUE(accounts({"purge", "Sample"}, "x")
                    .err.contains(AccountTexts::WrongPassword(AccountTexts::RefusePurge)));
    EXPECT_EQ(list(), "Sample\t财务例子账\trecycled\n");
}

TEST_F(CommandLineTest, AttachableAndAttach)
{
    createUnlisted("New'1", "新账'套");
    home.execute("master", "create database QMXSM_");
    createUnlisted("Nameless", "");
    ASSERT_EQ(accounts({"delete", "Sample"}).status, 0);
    EXPECT_EQ(accounts({"attachable"}).out, "Nameless\nNew'1\nSample\n");
    // Taking back from the recycle bin asks no password.
    ASSERT_EQ(accounts({"attach", "SAMPLE"}, std::nullopt).status, 0);
    ASSERT_EQ(accounts({"attach", "New'1"}).status, 0);
    const Outcome refused = accounts({"attach", "Nameless"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("您选择的账套不是本系统有效的账套。"));
    EXPECT_EQ(list(), "New'1\t新账'套\tlisted\nSample\t财务例子账\tlisted\n");
    EXPECT_EQ(home.scalar("QMXSMAccList", "select KeyID from AccList where DBName='New''1'"), 2);
}

TEST_F(CommandLineTest, ChangesAreRefusedWhileAServerRuns)
{
    TServerLock server(home.home().path());
    ASSERT_TRUE(server.TryAcquire());
    const Outcome outcome = accounts({"delete", "Sample"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.contains("服务器程序正在使用程序目录")) << outcome.err.toStdString();
    EXPECT_EQ(accounts({"attachable"}).status, 0);
    EXPECT_EQ(list(), "Sample\t财务例子账\tlisted\n");
}

TEST_F(CommandLineTest, PurgeOfADatabaseInUseKeepsTheRow)
{
    ASSERT_EQ(accounts({"delete", "Sample"}).status, 0);
    auto client = dataaccess::CreateConnection(dataaccess::Backend::Embedded, home.dataDir());
    client->open(TLinkData::BuildConnectionString(".", "QMXSM_Sample", home.link().SAPassword()));
    const Outcome outcome = accounts({"purge", "Sample"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.contains(AccountTexts::PurgeInUse)) << outcome.err.toStdString();
    EXPECT_EQ(list(), "Sample\t财务例子账\trecycled\n");
    EXPECT_TRUE(home.databases().contains("QMXSM_Sample"));
}

// A purge cut short between its drop and its row leaves a recycled row without a database:
// nothing is left to protect, and no password left to read, so the next purge asks none.
TEST_F(CommandLineTest, APurgeCutShortAfterItsDropIsFinishedWithoutAPassword)
{
    ASSERT_EQ(accounts({"delete", "Sample"}).status, 0);
    home.execute("master", "drop database QMXSM_Sample");
    const Outcome outcome = accounts({"purge", "Sample"}, std::nullopt);
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(list(), "");
}

TEST_F(CommandLineTest, WrongSAPasswordIsExplained)
{
    QFile::remove(home.home().file("QMXCMC.ini"));
    const Outcome outcome = accounts({"list"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.contains("联接到账套集数据库失败")) << outcome.err.toStdString();
}

TEST_F(CommandLineTest, SettingsThatCannotBeReadAreNamedAndNothingIsDone)
{
    for (const char* name : {"QMXCWSrv.ini", "QMXCMC.ini"}) {
        const QString path = home.home().file(name);
        const QString kept = path + QStringLiteral(".kept");
        QFile::rename(path, kept);
        ASSERT_TRUE(QFile::link(path, path));  // cannot be opened, even by root
        const Outcome outcome = accounts({"list"});
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("cannot read the settings file ") + path))
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
        ASSERT_TRUE(QFile::remove(path));
        QFile::rename(kept, path);
    }
    EXPECT_EQ(accounts({"list"}).status, 0);
}

TEST_F(CommandLineTest, ASAPasswordThatCannotBeStoredIsUsedAndSaid)
{
    const QString password = ReadSAPassword();
    const QString loginFile = home.home().file("QMXCMC.ini");
    ASSERT_TRUE(QFile::remove(loginFile));
    ASSERT_TRUE(QDir().mkpath(loginFile));  // a folder where the file should be
    qputenv("QMXCWSRV_SA_PASSWORD", password.toUtf8());
    const Outcome outcome = accounts({"list"});
    qunsetenv("QMXCWSRV_SA_PASSWORD");
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains("不能写入登录文件")) << outcome.err.toStdString();
}

// The administrator moves the program directory to a bigger disk (mounted below a folder
// whose name begins with "master"), and keeps a copy of it as a backup.
TEST_F(CommandLineTest, AMovedOrCopiedProgramDirectoryWorksOnItsOwnFiles)
{
    QTemporaryDir disk;
    ASSERT_TRUE(QDir(disk.path()).mkpath("master/qmx"));
    const QString moved = disk.filePath("master/qmx/home");
    const QString copy = disk.filePath("copy");
    ASSERT_TRUE(QDir().rename(home.home().path(), moved));
    const auto run = [](const QString& dir, const QStringList& args) {
        return RunAccountsProgram(dir, args, QString());
    };
    const auto dataFile = [](const QString& dir, const QString& code) {
        return QFileInfo::exists(dir + "/Data/QMXSM_" + code + ".mdf");
    };

    const Outcome listed = run(moved, {"list"});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, "Sample\t财务例子账\tlisted\n");

    std::filesystem::copy(moved.toStdString(), copy.toStdString(),
                          std::filesystem::copy_options::recursive);
    const QString container = disk.filePath("sample.cwz");
    ASSERT_EQ(run(copy, {"backup", "Sample", container}).status, 0);
    const Outcome restored = run(copy, {"restore", container, "--code", "Twin"});
    EXPECT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_TRUE(dataFile(copy, "Twin"));
    EXPECT_EQ(run(copy, {"list"}).out, "Sample\t财务例子账\tlisted\nTwin\t财务例子账\tlisted\n");
    ASSERT_EQ(run(copy, {"delete", "Sample"}).status, 0);
    ASSERT_EQ(run(copy, {"purge", "Sample"}).status, 0);
    EXPECT_FALSE(dataFile(copy, "Sample"));

    // The directory the copy was made from is as it was.
    EXPECT_FALSE(dataFile(moved, "Twin"));
    EXPECT_TRUE(dataFile(moved, "Sample"));
    EXPECT_EQ(run(moved, {"list"}).out, "Sample\t财务例子账\tlisted\n");
    ASSERT_TRUE(QDir().rename(moved, home.home().path()));
}

}  // namespace
