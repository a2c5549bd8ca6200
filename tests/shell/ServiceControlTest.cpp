/*
 * Tests how the main window controls the client service over provisioned system databases,
 * watching the T_ClientLog rows that record each client session. The fixture provisions the
 * databases, clears the prompts that provisioning produced, builds the window with its timer
 * stopped and moves it to a free port. Tests then start and stop the service through the window's
 * actions, connect WireClient instances, and count open and closed log rows with SQL. Operator
 * answers are queued on the home's prompter before each step that asks.
 */
#include "ProvisionHome.h"
#include "shell/ServerSequencer.h"
#include "ShellFixture.h"
#include "shell/SrvMain.h"
#include "clientservice/ClientService.h"
#include "database/Provisioning.h"

#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows still marked open; the service is expected to leave none of these behind after a start or a
// stop.
const QString OpenRows = QStringLiteral("select count(*) from T_ClientLog where Closed=0");
// Rows properly closed, that is, marked closed and given a logout time.
const QString ClosedRows
    = QStringLiteral("select count(*) from T_ClientLog where Closed=1 and LogoutTime is not null");

// The main window over provisioned system databases, its timer held still.
class ServiceControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ProvisionSystemDatabases(home.link()));
        home.prompter().clear();
        // The window is built only after provisioning, so it starts over existing system
        // databases.
        form = std::make_unique<TSrvMainForm>(home.link());
        form->TimerServer()->stop();
        // A free port lets StartAction bind, whatever port the home supplies.
        form->Sequencer().ChangePort(FreePort());
    }
    void TearDown() override
    {
        // The service is stopped before the window is destroyed, and the window is destroyed
        // before the home that its link points into.
        form->Sequencer().StopForExit();
        form.reset();
    }

    // A row left open, as by a run that ended abruptly.
    void AddOpenRow(int key)
    {
        // ASSERT inside a void helper only returns from the helper. The insert below is then
        // skipped, but the calling test goes on.
        ASSERT_TRUE(home.link().AccListDB().isOpen());
        // The row is marked open and has no logout time, so it counts in OpenRows and not in
        // ClosedRows.
        home.link().AccListDB().execute(
            QStringLiteral("insert into T_ClientLog(KeyID, MashineIP, ConnectPort, Closed) "
                           "values(%1, '10.0.0.9', 4000, 0)")
                .arg(key));
    }
    // Runs the query on the QMXSMAccList database through the home and returns the single count.
    qint64 Count(const QString& sql) { return home.scalar(QStringLiteral("QMXSMAccList"), sql); }

    // A client that has sent its login notice and is counted.
    std::unique_ptr<WireClient> LoggedInClient()
    {
        // Connects to whatever port the service is listening on at the moment, so the service must
        // already be started.
        auto client = std::make_unique<WireClient>(form->Service().ListeningPort());
        TSocketInfo record;
        record.DBName = QStringLiteral("Sample");
        record.AccName = QStringLiteral("财务例子账");
        record.LoginUser = QStringLiteral("系统管理员");
        client->login(record);
        // EXPECT instead of ASSERT because ASSERT cannot be used in a function that returns a
        // value. Logging in is what makes the connection count as active.
        EXPECT_TRUE(WaitUntil([this] { return form->Service().ActiveCount() == 1; }));
        return client;
    }

    ProvisionHome home;
    std::unique_ptr<TSrvMainForm> form;
};

}  // namespace

TEST_F(ServiceControl, EveryStartAndStopClosesOpenRows)
{
    AddOpenRow(1);
    Trigger(*form, "StartAction");
    ASSERT_TRUE(form->Service().IsListening());
    // Starting closes the row left open before the start; a row added while running is closed by
    // the pause, so after two rows ClosedRows reaches 2.
    EXPECT_EQ(Count(OpenRows), 0);
    EXPECT_EQ(Count(ClosedRows), 1);

    AddOpenRow(2);
    Trigger(*form, "PauseAction");
    EXPECT_FALSE(form->Service().IsListening());
    EXPECT_EQ(Count(OpenRows), 0);
    EXPECT_EQ(Count(ClosedRows), 2);
    // No clients were connected, so neither the start nor the stop asked anything.
    EXPECT_TRUE(home.prompter().calls().isEmpty());
}

TEST_F(ServiceControl, StoppingWithActiveClientsAsksAndNoKeepsEverything)
{
    Trigger(*form, "StartAction");
    auto client = LoggedInClient();
    EXPECT_EQ(TextOf(*form, "lbActiveCount"), QStringLiteral("1"));
    EXPECT_EQ(form->TrayIcon()->toolTip(),
              QStringLiteral("蓝鹊商贸管理软件-服务器　共有1个活动连接"));

    home.prompter().queue(Answer::No);
    Trigger(*form, "PauseAction");
    // With one active client the pause first asks whether to disconnect everyone. No keeps the
    // service, the client and its open log row.
    EXPECT_EQ(home.prompter().texts(),
              QStringList {QStringLiteral("当前服务器共有1活动连接，是否断开所有连接？")});
    EXPECT_TRUE(form->Service().IsListening());
    EXPECT_EQ(form->Service().ActiveCount(), 1);
    EXPECT_EQ(Count(OpenRows), 1);

    home.prompter().queue(Answer::Yes);
    Trigger(*form, "PauseAction");
    EXPECT_FALSE(form->Service().IsListening());
    EXPECT_EQ(form->Service().ActiveCount(), 0);
    // Yes stops the service, drops the client and closes its log row.
    EXPECT_EQ(Count(OpenRows), 0);
    EXPECT_EQ(TextOf(*form, "lbState"), QStringLiteral("停止"));
}

TEST_F(ServiceControl, ClosingIsRefusedWhileClientsAreActive)
{
    Trigger(*form, "StartAction");
    auto client = LoggedInClient();

    // With active clients, closing is refused with a message instead of a yes/no question, and the
    // service keeps running.
    EXPECT_FALSE(form->FormClose());
    EXPECT_EQ(
        home.prompter().texts(),
        QStringList {QStringLiteral("当前服务器共有1个活动连接，请先断开所有用户连接后再退出。")});
    EXPECT_TRUE(form->Service().IsListening());
}

TEST_F(ServiceControl, DisconnectAllClosesTheRowsAfterConfirmation)
{
    Trigger(*form, "StartAction");
    auto client = LoggedInClient();

    home.prompter().queue(Answer::No);
    Click(*form, "btnDisconnAllUser");
    // No leaves the connection in place.
    EXPECT_EQ(form->Service().ConnectionCount(), 1);

    home.prompter().queue(Answer::Yes);
    Click(*form, "btnDisconnAllUser");
    EXPECT_EQ(home.prompter().texts(),
              QStringList(2, QStringLiteral("是否确认断开与所有客户端的联接？")));
    EXPECT_EQ(form->Service().ConnectionCount(), 0);
    EXPECT_EQ(form->Service().ActiveCount(), 0);
    EXPECT_EQ(Count(OpenRows), 0);
    // Disconnecting everyone drops the connections and closes their rows, but the service keeps
    // listening.
    EXPECT_TRUE(form->Service().IsListening());
}

TEST_F(ServiceControl, ConnectionsWithoutLoginDoNotHoldTheExit)
{
    Trigger(*form, "StartAction");
    WireClient client(form->Service().ListeningPort());
    // A connection that never logged in is counted by ConnectionCount but not by ActiveCount.
    ASSERT_TRUE(WaitUntil([this] { return form->Service().ConnectionCount() == 1; }));
    Click(*form, "btnDisconnAllUser");  // nothing counted: no question
    EXPECT_TRUE(home.prompter().calls().isEmpty());

    home.prompter().queue(Answer::Yes);
    // Only the exit question is asked, and closing then stops the service and drops the connection
    // that never logged in.
    EXPECT_TRUE(form->FormClose());
    EXPECT_EQ(home.prompter().texts(),
              QStringList {QStringLiteral("确定退出《蓝鹊财贸服务器》吗？")});
    EXPECT_FALSE(form->Service().IsListening());
    EXPECT_EQ(form->Service().ConnectionCount(), 0);
}

TEST_F(ServiceControl, VersionButtonTellsWhatAnswers)
{
    Click(*form, "btnSQLVersion");
    // The fixture's home runs on the built-in engine, so the version button shows exactly one
    // information prompt about that engine.
    ASSERT_EQ(home.prompter().callsOf(PromptKind::Info).size(), 1);
    EXPECT_TRUE(home.prompter().callsOf(PromptKind::Info)[0].text.startsWith(
        QStringLiteral("当前使用的是本程序内置的数据库引擎")));
}
