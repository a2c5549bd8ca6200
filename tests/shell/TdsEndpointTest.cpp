// The database endpoint starts and stops with the client service, on [TdsServer] Port, and a
// port it cannot open leaves the client service running.
#include "ProvisionHome.h"
#include "ShellFixture.h"
#include "clientservice/ClientService.h"
#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "shell/ServerSequencer.h"
#include "shell/TdsEndpoint.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Builds a sequencer with a client service and a TDS endpoint over a provisioned home; the SQL
// probe is replaced by a fake for each test's lifetime.
class EndpointFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // InstallProbe returns the probe it replaces, so TearDown can put that one back.
        previousProbe = InstallProbe(&probe);
        // Startup steps that report success and do nothing.
        sequencer.SetStartupSteps({[] { return true; }, [] {}});
        sequencer.SetEndpoint(&endpoint);
        // The server port comes from FreePort, so the client service does not depend on which
        // fixed ports the machine has in use.
        ASSERT_TRUE(WriteServerPort(FreePort()));
    }
    void TearDown() override
    {
        // Runs before the members are destroyed in reverse order of declaration, so nothing is
        // left running when endpoint, sequencer and service go away.
        sequencer.StopForExit();
        InstallProbe(previousProbe);
    }
    void SetTds(const QString& key, const QString& value)
    {
        // Writes into the [TdsServer] section of the server's ini file; the tests call it before
        // StartUp.
        ASSERT_TRUE(WriteIniValue(GetServerIniFile(), QStringLiteral("TdsServer"), key, value));
    }
    void StartUp()
    {
        // Calls the timer handler directly instead of waiting for the timer to fire.
        sequencer.Begin();
        sequencer.TimerServerTimer();
    }
    // A PRELOGIN answered on the port: a TDS server listens there.
    static bool AnswersPrelogin(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return false;
        // Header, then one option (encryption at offset 6, one byte), the terminator, its value.
        const char prelogin[]
            = {0x12, 0x01, 0x00, 0x0F, 0, 0, 1, 0, 0x01, 0x00, 0x06, 0x00, 0x01, char(0xFF), 0x00};
        socket.write(prelogin, sizeof prelogin);
        if (!socket.waitForReadyRead(5000))
            return false;
        // Only the first byte of the reply is checked; a refused connection or no reply gives
        // false.
        return socket.readAll().startsWith('\x04');
    }
    // The encryption option of the PRELOGIN answer to a client that leaves encryption off; -1
    // when there is none.
    static int EncryptionAnswer(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return -1;
        const char prelogin[]
            = {0x12, 0x01, 0x00, 0x0F, 0, 0, 1, 0, 0x01, 0x00, 0x06, 0x00, 0x01, char(0xFF), 0x00};
        socket.write(prelogin, sizeof prelogin);
        QByteArray reply;
        // Reads until the 8-byte header has arrived and the total reaches the big-endian length
        // held in bytes 2 and 3; a five-second silence gives -1.
        while (reply.size() < 8 || reply.size() < (quint8(reply[2]) << 8 | quint8(reply[3])))
            if (!socket.waitForReadyRead(5000))
                return -1;
            else
                reply += socket.readAll();
        // Entries after the header are five bytes each: a token, a big-endian offset into the
        // payload and two further bytes. A 0xFF token ends the list.
        const QByteArray payload = reply.mid(8);
        for (int at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5)
            if (payload[at] == 1)
                return quint8(payload.at(quint8(payload[at + 1]) << 8 | quint8(payload[at + 2])));
        return -1;
    }

    ProvisionHome home;
    FakeProbe probe;
    SqlServerProbe* previousProbe = nullptr;
    // Declared after home and before sequencer, which takes it by reference; members are built in
    // declaration order.
    ClientService service {
        ClientLink {[]() -> dataaccess::Connection* { return nullptr; }, [] { return QString(); }}};
    // Both sequencer and endpoint use home's link; sequencer is wired to endpoint in SetUp through
    // SetEndpoint.
    TServerSequencer sequencer {home.link(), service};
    TTdsEndpoint endpoint {home.link()};
};

}  // namespace

TEST_F(EndpointFixture, ListensBesideTheClientServiceAndStopsWithIt)
{
    const quint16 port = FreePort();
    SetTds(QStringLiteral("Port"), QString::number(port));
    QSignalSpy states(&endpoint, &TTdsEndpoint::stateChanged);
    StartUp();
    ASSERT_TRUE(service.IsListening());
    ASSERT_TRUE(endpoint.IsListening());
    EXPECT_EQ(endpoint.Port(), port);
    EXPECT_TRUE(AnswersPrelogin(port));
    // A start gives exactly one state change, and its text carries the port number.
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0][0].toString(), QStringLiteral("TDS数据库端口：%1").arg(port));
    sequencer.SetServiceActive(false);
    EXPECT_FALSE(endpoint.IsListening());
    EXPECT_FALSE(AnswersPrelogin(port));
}

TEST_F(EndpointFixture, PortInUseIsReportedAndTheClientServiceStillStarts)
{
    QTcpServer holder;
    // Port 0 gives a port that is certainly in use for as long as holder lives.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    SetTds(QStringLiteral("Port"), QString::number(holder.serverPort()));
    StartUp();
    EXPECT_TRUE(service.IsListening());
    EXPECT_FALSE(endpoint.IsListening());
    // Only the prefix is fixed; the rest is the error text, printed when the check fails.
    EXPECT_TRUE(endpoint.StateText().startsWith(
        QStringLiteral("TDS数据库端口%1无法启动：").arg(holder.serverPort())))
        << endpoint.StateText().toStdString();
}

TEST_F(EndpointFixture, DisabledInTheIniFileItStaysClosed)
{
    SetTds(QStringLiteral("Enabled"), QStringLiteral("0"));
    StartUp();
    EXPECT_TRUE(service.IsListening());
    EXPECT_FALSE(endpoint.IsListening());
    EXPECT_EQ(endpoint.StateText(), QStringLiteral("TDS数据库端口未启用"));
}

TEST_F(EndpointFixture, MakesItsCertificateAtFirstStartWithAnOwnerOnlyKey)
{
    const quint16 port = FreePort();
    SetTds(QStringLiteral("Port"), QString::number(port));
    StartUp();
    ASSERT_TRUE(endpoint.IsListening());
    EXPECT_EQ(endpoint.StateText(), QStringLiteral("TDS数据库端口：%1").arg(port));
    const QFileInfo certificate(GetExePath() + QStringLiteral("TdsServer.crt"));
    const QFileInfo key(GetExePath() + QStringLiteral("TdsServer.key"));
    ASSERT_TRUE(certificate.exists());
    ASSERT_TRUE(key.exists());
    // Anything beyond owner read and write fails. ReadUser and WriteUser are allowed because Qt
    // mirrors the owner bits into them for files the current user owns.
    EXPECT_EQ(key.permissions()
                  & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                      | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(EncryptionAnswer(port), 0);  // the login encrypted, the rest as the client left it

    // The next start keeps the pair it made.
    const QDateTime made = certificate.lastModified();
    sequencer.SetServiceActive(false);
    // Switching the service off and on, without Begin, starts the endpoint again on its own.
    sequencer.SetServiceActive(true);
    ASSERT_TRUE(endpoint.IsListening());
    EXPECT_EQ(QFileInfo(certificate.filePath()).lastModified(), made);
}

TEST_F(EndpointFixture, AConfiguredCertificateThatDoesNotLoadLeavesThePortClear)
{
    const quint16 port = FreePort();
    SetTds(QStringLiteral("Port"), QString::number(port));
    // Names with no files behind them, so loading fails; the test checks that nothing is created
    // in their place.
    SetTds(QStringLiteral("Certificate"), QStringLiteral("shop.crt"));
    SetTds(QStringLiteral("Key"), QStringLiteral("shop.key"));
    StartUp();
    ASSERT_TRUE(endpoint.IsListening());
    EXPECT_TRUE(
        endpoint.StateText().startsWith(QStringLiteral("TDS数据库端口：%1（无法加密：").arg(port)))
        << endpoint.StateText().toStdString();
    EXPECT_TRUE(endpoint.StateText().contains(QStringLiteral("shop.crt")));
    EXPECT_FALSE(QFileInfo::exists(GetExePath() + QStringLiteral("shop.crt")));
    EXPECT_EQ(EncryptionAnswer(port), 2);  // not supported: clients stay clear
}

TEST(TdsServerSettings, DefaultsAndValues)
{
    ProvisionHome home;
    // Read before any [TdsServer] value is written, so these are the defaults.
    TdsServerSettings settings = ReadTdsServerSettings();
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.port, 1433);
    EXPECT_EQ(settings.certificate, QStringLiteral("TdsServer.crt"));
    EXPECT_EQ(settings.key, QStringLiteral("TdsServer.key"));
    ASSERT_TRUE(WriteIniValue(GetServerIniFile(), QStringLiteral("TdsServer"),
                              QStringLiteral("Port"), QStringLiteral("14330")));
    EXPECT_EQ(ReadTdsServerSettings().port, 14330);
}
