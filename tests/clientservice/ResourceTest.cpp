// What a hostile or broken client may cost the server: replies it never reads, connections
// that never complete a record, too many connections (a listener out of descriptors: AbuseTest).
#include "ServiceFixture.h"

namespace {

using ResourceTest = ServiceFixture;

constexpr int kHandshakes = 100000;

TEST_F(ResourceTest, ClientThatDoesNotReadIsNotReadEither)
{
    ConnectionLimits limits = service.Limits();
    limits.maxUnsent = 4096;
    service.SetLimits(limits);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, service.ListeningPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    const QByteArray one = WireClient::Encoded(1, TSocketInfo());
    client.write(one.repeated(kHandshakes));

    // The replies back up first in the system's buffers, then in the program's ...
    qint64 most = 0;
    ASSERT_TRUE(WaitUntil([&] { return (most = service.UnsentBytes()) > 0; }, 60000));
    // ... where they stay bounded however much the client still sends.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        most = std::max(most, service.UnsentBytes());
    }
    EXPECT_LE(most, limits.maxUnsent + one.size() + 64);

    // Once the client reads, every handshake is answered.
    qint64 separators = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            separators += client.readAll().count(QByteArray(FieldSep, FieldSepSize));
            return separators == qint64(kHandshakes) * RecordFieldCount;
        },
        60000));
}

TEST_F(ResourceTest, ConnectionsThatNeverCompleteARecordAreClosed)
{
    auto loggedIn = Connect();
    LogIn(*loggedIn);
    auto silent = Connect();
    auto partial = Connect();
    partial->send(QByteArray("1\x0A\x1A") + QByteArray(1000, 'A'));
    auto answered = Connect();
    answered->send(WireClient::Encoded(1, TSocketInfo()));
    EXPECT_FALSE(answered->nextReply().isEmpty());
    ASSERT_EQ(service.ConnectionCount(), 4);

    ConnectionLimits limits = service.Limits();
    limits.recordTimeLimitMs = 0;
    service.SetLimits(limits);
    service.CloseStalledConnections();

    EXPECT_TRUE(silent->waitClosedByServer());
    EXPECT_TRUE(partial->waitClosedByServer());
    EXPECT_EQ(service.ConnectionCount(), 2);  // the logged-in and the answered client stay
    EXPECT_TRUE(loggedIn->connected());
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 1);
}

TEST_F(ResourceTest, ConnectionsBeyondTheCapPerAddressAreClosed)
{
    QStringList events;
    QObject::connect(&service, &ClientService::serviceEvent,
                     [&](const QString& line) { events << line; });
    ConnectionLimits limits = service.Limits();
    limits.maxPerAddress = 2;
    service.SetLimits(limits);
    auto first = Connect();
    auto second = Connect();
    for (int i = 0; i < 2; ++i) {
        WireClient third(service.ListeningPort());
        EXPECT_TRUE(third.waitClosedByServer());
    }
    EXPECT_EQ(service.ConnectionCount(), 2);
    EXPECT_EQ(events.filter(QStringLiteral("too many connections")).size(), 1);
}

// A burst of connections is followed by one trim of the heap once the service is quiet; the
// connections left keep working.
TEST_F(ResourceTest, HeapGoesBackOnceABurstIsOver)
{
    service.SetHeapReturn(
        {.burstConnections = 4, .quietConnections = 1, .quietMs = 1, .minIntervalMs = 0});
    auto staying = Connect();
    std::vector<std::unique_ptr<WireClient>> burst;
    for (int i = 0; i < 3; ++i)
        burst.push_back(Connect());
    while (burst.size() > 1) {
        Disconnect(burst.back());
        burst.pop_back();
    }
    // Two connections left: not yet quiet.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(service.HeapReturns(), 0);
    Disconnect(burst.back());
    EXPECT_TRUE(WaitUntil([&] { return service.HeapReturns() == 1; }));
    LogIn(*staying);
}

}  // namespace
