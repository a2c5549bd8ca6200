/*
 * Tests first-run provisioning: creating the engine instance and its password, restoring the
 * account list, template and sample databases, and the prompts shown on each failure path. Each
 * test builds its own ProvisionHome, whose link, prompter and helpers reach the instance directly.
 * The prompter records every call in order, and queued passwords or a queued cancel answer the
 * password prompts. OnAccountList checks that unqualified statements land on the account list,
 * which the tests expect after every successful run.
 */
#include "ProvisionHome.h"
#include "database/Provisioning.h"
#include "common/ConfigFiles.h"
#include "sqlengine/Engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Expected prompt texts, compared as whole strings or as openings.
const QString WaitingText = QStringLiteral("正在为第一次运行本软件创建数据库，请稍候......");
const QString ConnectFailedText = QStringLiteral(
    "联接到SQL Server数据库失败，请检查SQL Server数据库是否启动，或者您输入的sa口令是否正确。");
const QString PasswordPrompt = QStringLiteral("请输入SQL Server数据库的sa口令：");
const QStringList SystemDatabases
    = {QStringLiteral("QMXSMAccList"), QStringLiteral("QMXSMPack"), QStringLiteral("QMXSM_Sample")};

// True when every wanted name is in have, ignoring case; an empty wanted list gives true.
bool HasDatabases(const QStringList& have, const QStringList& wanted)
{
    for (const QString& name : wanted) {
        if (!have.contains(name, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// AccListDB answers unqualified statements of the account list.
bool OnAccountList(TLinkData& link)
{
    // Any exception, such as one from a table missing on the current database, counts as not being
    // on the account list.
    try {
        link.AccListDB().query(QStringLiteral("select count(*) from AccList"));
        link.AccListDB().query(QStringLiteral("select count(*) from T_ClientLog"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The one row the sample account must have in AccList after provisioning.
QString SampleRowCount = QStringLiteral(
    "select count(*) from AccList where KeyID=1 and DBName='Sample' and AccName='财务例子账' "
    "and DelFlag=0");

}  // namespace

TEST(Provisioning, FirstRunCreatesInstanceAndSystemDatabases)
{
    ProvisionHome h;
    ASSERT_FALSE(sqlengine::Instance::exists(h.dataDir().toStdString()));

    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));

    // The instance's password went to an owner-only login file before anything else.
    const QString password = ReadSAPassword();
    // The generated password is 24 characters long, and the link ends up using the same password
    // it stored.
    EXPECT_EQ(password.size(), 24);
    EXPECT_FALSE(LoginFileExposed());
    EXPECT_TRUE(HasDatabases(h.databases(), SystemDatabases))
        << h.databases().join(',').toStdString();
    EXPECT_EQ(h.scalar(QStringLiteral("QMXSMAccList"), SampleRowCount), 1);
    EXPECT_TRUE(OnAccountList(h.link()));
    EXPECT_EQ(h.link().SAPassword(), password);

    // Only the please-wait window, opened and closed; no question, no message.
    ASSERT_EQ(h.prompter().calls().size(), 2);
    EXPECT_EQ(h.prompter().calls()[0].kind, PromptKind::Waiting);
    EXPECT_EQ(h.prompter().calls()[0].text, WaitingText);
    EXPECT_EQ(h.prompter().calls()[1].kind, PromptKind::CloseWaiting);
}

TEST(Provisioning, GeneratedPasswordsDiffer)
{
    const QString a = GenerateSAPassword();
    const QString b = GenerateSAPassword();
    EXPECT_NE(a, b);
    // Every character is an ASCII letter or digit.
    for (const QChar c : a + b)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << QString(c).toStdString();
}

TEST(Provisioning, SecondRunOnlyReconnectsAndKeepsTheSample)
{
    ProvisionHome h;
    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));
    const QString password = ReadSAPassword();
    // The login file's time is kept to show the second run does not write it again.
    const QDateTime written = QFileInfo(GetClientIniFile()).lastModified();
    h.execute(QStringLiteral("QMXSM_Sample"), QStringLiteral("create table KeepMe(x int)"));
    // The first run's calls are cleared so only the second run's are checked.
    h.prompter().clear();

    ASSERT_TRUE(ProvisionSystemDatabases(h.restartLink()));

    EXPECT_TRUE(h.prompter().calls().isEmpty());
    EXPECT_EQ(ReadSAPassword(), password);
    EXPECT_EQ(QFileInfo(GetClientIniFile()).lastModified(), written);
    EXPECT_TRUE(OnAccountList(h.link()));
    EXPECT_EQ(
        h.scalar(QStringLiteral("QMXSM_Sample"), QStringLiteral("select count(*) from KeepMe")), 0);
}

TEST(Provisioning, LeftOverSampleWithoutAccountListIsRebuilt)
{
    ProvisionHome h;
    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));
    // Both connections are closed before the account list is dropped.
    h.link().AccListDB().close();
    h.link().UserDB().close();
    h.execute(QStringLiteral("QMXSM_Sample"), QStringLiteral("create table Stale(x int)"));
    h.execute(QStringLiteral("master"), QStringLiteral("drop database QMXSMAccList"));

    ASSERT_TRUE(ProvisionSystemDatabases(h.restartLink()));

    // The leftover sample, with no account list beside it, is replaced rather than reused, so its
    // extra table is gone.
    EXPECT_EQ(h.scalar(QStringLiteral("QMXSM_Sample"),
                       QStringLiteral("select count(*) from sysobjects where name='Stale'")),
              0);
    EXPECT_EQ(h.scalar(QStringLiteral("QMXSMAccList"), SampleRowCount), 1);
}

TEST(Provisioning, MissingSampleFileStillCreatesListAndTemplate)
{
    ProvisionHome h;
    ASSERT_TRUE(QFile::remove(h.home().file(QStringLiteral("QMXSM_Sample.mdk"))));

    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));

    // A missing sample backup is only an info message: the run still succeeds and the sample row
    // is still listed.
    EXPECT_EQ(h.prompter().callsOf(PromptKind::Info).size(), 1);
    EXPECT_EQ(h.prompter().callsOf(PromptKind::Info).value(0).text,
              QStringLiteral("例子账文件不存在，不能创建例子账数据库。"));
    EXPECT_EQ(h.prompter().callsOf(PromptKind::Info).value(0).caption, QStringLiteral("提示"));
    const QStringList databases = h.databases();
    EXPECT_FALSE(databases.contains(QStringLiteral("QMXSM_Sample"), Qt::CaseInsensitive));
    EXPECT_TRUE(
        HasDatabases(databases, {QStringLiteral("QMXSMAccList"), QStringLiteral("QMXSMPack")}));
    EXPECT_EQ(h.scalar(QStringLiteral("QMXSMAccList"), SampleRowCount), 1);
}

TEST(Provisioning, MissingSystemBackupFails)
{
    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("QMXSMAccList.mdk"),
         QStringLiteral(
             "您的安装目录下缺少文件：\"QMXSMAccList.mdk\"，请重新安装后再运行本软件。")},
        {QStringLiteral("QMXSMPack.mdk"),
         QStringLiteral("您的安装目录下缺少文件：\"QMXSMPack.mdk\"，请重新安装后再运行本软件。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ProvisionHome h;
        ASSERT_TRUE(QFile::remove(h.home().file(c.file)));
        // Each missing system backup fails the run before the please-wait window ever opens.
        EXPECT_FALSE(ProvisionSystemDatabases(h.link()));
        EXPECT_TRUE(h.prompter().texts().contains(c.message));
        EXPECT_FALSE(h.prompter().waitingShown());
    }
}

TEST(Provisioning, WrongStoredPasswordThenTypedOneIsStored)
{
    ProvisionHome h;
    sqlengine::Instance::create(h.dataDir().toStdString(), "Right-pw1");
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("stale")));
    // The first typed password is wrong and the second right; the prompter answers prompts in
    // queue order.
    h.prompter().queuePassword(QStringLiteral("typo"));
    h.prompter().queuePassword(QStringLiteral("Right-pw1"));

    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));

    const QList<PromptCall> calls = h.prompter().calls();
    // The order is prompt, failure message, prompt again. The right password then replaces the
    // stale stored one.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls[0].kind, PromptKind::InputPassword);
    EXPECT_EQ(calls[0].caption, QStringLiteral("请输入SQL Server数据库的sa口令"));
    EXPECT_EQ(calls[0].text, PasswordPrompt);
    EXPECT_EQ(calls[1].kind, PromptKind::Info);
    EXPECT_EQ(calls[1].text, ConnectFailedText);
    EXPECT_EQ(calls[2].kind, PromptKind::InputPassword);
    EXPECT_EQ(ReadSAPassword(), QStringLiteral("Right-pw1"));
    EXPECT_FALSE(LoginFileExposed());
    EXPECT_TRUE(OnAccountList(h.link()));
}

TEST(Provisioning, CancelledPasswordPromptFails)
{
    ProvisionHome h;
    sqlengine::Instance::create(h.dataDir().toStdString(), "Right-pw1");
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("stale")));
    h.prompter().queueCancel();

    EXPECT_FALSE(ProvisionSystemDatabases(h.link()));

    // A cancel ends the run after one prompt, with no failure message, and leaves the stored
    // password as it was.
    EXPECT_EQ(h.prompter().callsOf(PromptKind::InputPassword).size(), 1);
    EXPECT_TRUE(h.prompter().callsOf(PromptKind::Info).isEmpty());
    EXPECT_EQ(ReadSAPassword(), QStringLiteral("stale"));
    ASSERT_TRUE(WriteSAPassword(QStringLiteral("Right-pw1")));  // to look inside
    EXPECT_FALSE(h.databases().contains(QStringLiteral("QMXSMAccList"), Qt::CaseInsensitive));
}

TEST(Provisioning, ServerMissingOrStoppedIsExplained)
{
    struct Case {
        bool installed;
        bool running;
        QString opening;
    };
    const Case cases[] = {
        {false, false,
         QStringLiteral("本机尚未安装微软SQL Server 2000或其免费版本MSDE "
                        "2000数据库系统，\r\n请从蓝鹊公司网站")},
        {true, false,
         QStringLiteral("　　您在安装微软SQL Server 2000或其免费版本MSDE 2000数据库系\r\n统后")},
    };
    for (const Case& c : cases) {
        ProvisionHome h;
        sqlengine::Instance::create(h.dataDir().toStdString(), "Right-pw1");
        FakeProbe probe;
        probe.isInstalled = c.installed;
        probe.isRunning = c.running;
        // InstallProbe returns the earlier probe so it can be put back right after the call,
        // before any ASSERT below could return with the local probe still installed.
        SqlServerProbe* previous = InstallProbe(&probe);

        EXPECT_FALSE(ProvisionSystemDatabases(h.link()));

        InstallProbe(previous);
        ASSERT_EQ(h.prompter().calls().size(), 1);
        EXPECT_EQ(h.prompter().calls()[0].kind, PromptKind::Info);
        EXPECT_TRUE(h.prompter().calls()[0].text.startsWith(c.opening))
            << h.prompter().calls()[0].text.toStdString();
        EXPECT_EQ(h.prompter().calls()[0].caption, QStringLiteral("提示"));
        // Running is asked only when the engine is reported installed.
        EXPECT_EQ(probe.runningAsked, c.installed ? 1 : 0);
    }
}

TEST(Provisioning, TypedPasswordThatCannotBeStoredIsUsedAndTheOperatorIsTold)
{
    ProvisionHome h;
    sqlengine::Instance::create(h.dataDir().toStdString(), "Right-pw1");
    ASSERT_TRUE(QDir().mkpath(GetClientIniFile()));  // a folder where the login file should be
    h.prompter().queuePassword(QStringLiteral("Right-pw1"));

    ASSERT_TRUE(ProvisionSystemDatabases(h.link()));

    const QList<PromptCall> infos = h.prompter().callsOf(PromptKind::Info);
    ASSERT_EQ(infos.size(), 1);
    // The typed password still serves this run, and the message names the login file path that
    // could not be written.
    EXPECT_TRUE(infos[0].text.startsWith(QStringLiteral("sa口令正确，但不能写入登录文件")));
    EXPECT_TRUE(infos[0].text.contains(GetClientIniFile()));
    EXPECT_TRUE(OnAccountList(h.link()));
}
