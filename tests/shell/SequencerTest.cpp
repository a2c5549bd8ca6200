/*
 * Tests TServerSequencer, which uses its timer to wait for the database server, then runs the
 * start-up steps once and starts the client service. The fixture installs a FakeProbe whose
 * installed and running flags the tests set, and replaces the start-up steps with counters. Ticks
 * are delivered by calling the timer slot directly, and the interval it leaves after each one is
 * read back. The service is stopped and the previous probe reinstalled after each test.
 */
#include "ProvisionHome.h"
#include "shell/ServerSequencer.h"
#include "ShellFixture.h"
#include "clientservice/ClientService.h"
#include "common/ConfigFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A sequencer whose start-up steps are counted instead of run, over a fake probe.
class SequencerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // InstallProbe returns the probe it replaces; TearDown reinstalls it so later tests see
        // the original probe.
        previousProbe = InstallProbe(&probe);
        // The first step stands for provisioning and returns provisionResult, which decides
        // whether start-up goes on; the second stands for the upgrade and is only counted.
        sequencer.SetStartupSteps({[this] {
                                       ++provisioned;
                                       return provisionResult;
                                   },
                                   [this] { ++upgraded; }});
    }
    void TearDown() override
    {
        service.Stop();
        InstallProbe(previousProbe);
    }

    // One tick, as the timer would deliver it; the interval it leaves behind.
    int Tick()
    {
        sequencer.TimerServerTimer();
        return sequencer.TimerServer()->interval();
    }

    ProvisionHome home;
    FakeProbe probe;
    SqlServerProbe* previousProbe = nullptr;
    // The service's link hands out no connection and an empty string. These tests exercise only
    // listening and ports, never the database.
    ClientService service {
        ClientLink {[]() -> dataaccess::Connection* { return nullptr; }, [] { return QString(); }}};
    // Declared after home and service, because it is built from both and must be destroyed before
    // them.
    TServerSequencer sequencer {home.link(), service};
    int provisioned = 0;
    int upgraded = 0;
    bool provisionResult = true;
};

}  // namespace

TEST_F(SequencerFixture, WaitGrowsByHalfSecondsUpToNineAndStays)
{
    probe.isInstalled = false;
    // Begin arms the timer with a one-second interval before any tick.
    sequencer.Begin();
    ASSERT_EQ(sequencer.TimerServer()->interval(), 1000);

    QList<int> intervals;
    // While nothing is installed, each tick adds 500 ms: 1500, 2000 … 9000 is sixteen ticks, and
    // the last two stay at 9000.
    for (int i = 0; i < 18; ++i)
        intervals << Tick();

    QList<int> expected;
    for (int ms = 1500; ms <= 9000; ms += 500)
        expected << ms;
    expected << 9000 << 9000;
    EXPECT_EQ(intervals, expected);
    int waited = 0;
    // The intervals before the first 9000 wait are 1000 through 8500, sixteen terms averaging 4750
    // ms, which adds up to 76000 ms.
    for (int ms = 1000; ms < 9000; ms += 500)
        waited += ms;
    EXPECT_EQ(waited, 76000);  // the time it takes to reach the longest wait
    EXPECT_TRUE(sequencer.TimerServer()->isActive());
    EXPECT_EQ(probe.runningAsked, 0);  // not asked while not installed
    EXPECT_EQ(provisioned, 0);
    EXPECT_FALSE(sequencer.IsRunningMode());
}

TEST_F(SequencerFixture, InstalledButStoppedKeepsWaiting)
{
    // Installed is left at the fake's default; only running is false. Each tick then asks once and
    // the wait grows as before.
    probe.isRunning = false;
    sequencer.Begin();
    EXPECT_EQ(Tick(), 1500);
    EXPECT_EQ(Tick(), 2000);
    EXPECT_EQ(probe.runningAsked, 2);
    EXPECT_EQ(provisioned, 0);
}

TEST_F(SequencerFixture, ServerAnswersThenServiceStartsInRunningMode)
{
    const quint16 port = FreePort();
    // The port goes into the settings file before Begin, and the service must listen on exactly
    // that port.
    ASSERT_TRUE(WriteServerPort(port));
    QSignalSpy ports(&sequencer, &TServerSequencer::portChanged);
    QSignalSpy states(&sequencer, &TServerSequencer::serviceStateChanged);
    probe.isRunning = false;
    sequencer.Begin();
    Tick();
    Tick();
    probe.isRunning = true;

    // The first tick that finds the server running switches the timer to RunningInterval, after
    // the start-up steps have run once each.
    EXPECT_EQ(Tick(), TServerSequencer::RunningInterval);

    EXPECT_EQ(provisioned, 1);
    EXPECT_EQ(upgraded, 1);
    EXPECT_TRUE(service.IsListening());
    EXPECT_EQ(service.ListeningPort(), port);
    ASSERT_EQ(ports.size(), 1);
    // Exactly one port notice and one state notice come out of that start, carrying the port and
    // true.
    EXPECT_EQ(ports[0][0].toInt(), port);
    ASSERT_EQ(states.size(), 1);
    EXPECT_TRUE(states[0][0].toBool());
    EXPECT_TRUE(sequencer.IsRunningMode());
    EXPECT_TRUE(sequencer.TimerServer()->isActive());

    // Running mode only reconciles: no second start-up.
    Tick();
    EXPECT_EQ(provisioned, 1);
}

TEST_F(SequencerFixture, FailedProvisioningEndsWithoutStarting)
{
    // A false result from the provisioning step emits startupFailed once, skips the upgrade step
    // and stops the timer, leaving the service unstarted.
    provisionResult = false;
    QSignalSpy failed(&sequencer, &TServerSequencer::startupFailed);
    sequencer.Begin();

    Tick();

    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(upgraded, 0);
    EXPECT_FALSE(service.IsListening());
    EXPECT_FALSE(sequencer.TimerServer()->isActive());
}

TEST_F(SequencerFixture, NoIniMeansTheEditionsDefaultPort)
{
    // Without a settings file the port is 5198.
    EXPECT_EQ(sequencer.Port(), 5198);
}

TEST_F(SequencerFixture, TakenOrImpossiblePortIsShownAndServiceStaysStopped)
{
    QTcpServer holder;
    // Listening on port 0 lets the system pick a free port, which is then held. The second value,
    // 70813, is above 65535 and cannot be bound.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    for (const int port : {int(holder.serverPort()), 70813}) {
        SCOPED_TRACE(port);
        home.prompter().clear();
        ASSERT_TRUE(WriteServerPort(port));
        // Begin runs again on the same sequencer for each port, and the single tick tries to start
        // on it.
        sequencer.Begin();
        Tick();
        EXPECT_FALSE(service.IsListening());
        ASSERT_EQ(home.prompter().callsOf(PromptKind::Error).size(), 1);
        EXPECT_TRUE(home.prompter().callsOf(PromptKind::Error)[0].text.startsWith(
            QStringLiteral("不能在端口%1上启动服务：").arg(port)));
        // The failed bind still leaves the sequencer in running mode; it only reports the error
        // and stays stopped.
        EXPECT_TRUE(sequencer.IsRunningMode());
    }
}

TEST_F(SequencerFixture, StateButtonNeedsARunningServerInBothDirections)
{
    sequencer.ChangePort(FreePort());
    probe.isRunning = false;
    // ToggleService checks the probe in both directions: with the server down it refuses to start
    // and later refuses to stop. Each refusal adds the same prompt, two in total.
    sequencer.ToggleService();
    EXPECT_FALSE(service.IsListening());
    probe.isRunning = true;
    sequencer.ToggleService();
    EXPECT_TRUE(service.IsListening());
    probe.isRunning = false;
    sequencer.ToggleService();
    EXPECT_TRUE(service.IsListening());
    EXPECT_EQ(
        home.prompter().texts(),
        QStringList(2, QStringLiteral("微软SQL Server数据库系统尚未启动，不能启动本服务器。")));
}

TEST_F(SequencerFixture, ChangedPortIsStoredForTheNextStart)
{
    sequencer.ChangePort(8000);
    // The new port is written to the settings file and taken as the current port.
    EXPECT_EQ(ReadServerPort(), 8000);
    EXPECT_EQ(sequencer.Port(), 8000);
}

TEST_F(SequencerFixture, PortThatCannotBeStoredIsNotTakenAndTheOperatorIsTold)
{
    const int before = sequencer.Port();
    QSignalSpy shown(&sequencer, &TServerSequencer::portChanged);
    // Making a directory at the settings file's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(GetServerIniFile()));  // a folder where the file should be

    EXPECT_FALSE(sequencer.ChangePort(8000));

    // When the write fails the old port stays, no portChanged is emitted, ChangePort returns
    // false, and one error prompt tells why.
    EXPECT_EQ(sequencer.Port(), before);
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(home.prompter().callsOf(PromptKind::Error).size(), 1);
    EXPECT_TRUE(home.prompter().callsOf(PromptKind::Error)[0].text.startsWith(
        QStringLiteral("不能写入服务器设置文件")));
}
