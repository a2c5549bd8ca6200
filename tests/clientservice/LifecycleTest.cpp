// Start and stop of the service and what they do to the connection log.
#include "ServiceFixture.h"

#include <QTcpServer>

namespace {

// On Start, rows with Closed=0 are closed with a logout time, while a row at Closed=2 stays as it
// was; Start raises one event that names the port.
TEST(LifecycleTest, StartClosesRowsLeftOpenByAnEarlierRun)
{
    LogDatabase db;
    db.insertRow(1, QStringLiteral("10.0.0.5"), 4000, QDateTime::currentDateTime(), 0);
    db.insertRow(2, QStringLiteral("10.0.0.6"), 4001, QDateTime::currentDateTime(), 2);
    ClientService service(db.link());
    QSignalSpy events(&service, &ClientService::serviceEvent);

    ASSERT_TRUE(service.Start(0));

    EXPECT_TRUE(service.IsListening());
    EXPECT_NE(service.ListeningPort(), 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=1 and LogoutTime is not null")), 1);
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=2")), 1);
    EXPECT_EQ(service.ActiveCount(), 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().at(0).toString(),
              QStringLiteral("started on port %1").arg(service.ListeningPort()));
}

// When the port is taken, Start returns false with a reason, and the open row stays at Closed=0,
// so the log is touched only after listening succeeds.
TEST(LifecycleTest, PortInUseLeavesTheServiceStoppedAndTheLogUntouched)
{
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::Any, 0));
    LogDatabase db;
    db.insertRow(1, QStringLiteral("10.0.0.5"), 4000, QDateTime::currentDateTime(), 0);
    ClientService service(db.link());

    QString reason;
    EXPECT_FALSE(service.Start(occupier.serverPort(), &reason));
    EXPECT_EQ(reason, QStringLiteral("端口已被其他程序占用"));
    EXPECT_FALSE(service.IsListening());
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 1);
}

using StopTest = ServiceFixture;

TEST_F(StopTest, StopClosesConnectionsAndRowsAndZeroesTheCount)
{
    auto client = Connect();
    LogIn(*client);
    // A client that connects but never logs in adds no active user, hence a count of 1.
    auto silent = Connect();
    ASSERT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1; }));

    // Stop must close both connections and the logged-in row, and it must zero the fixture's
    // ActiveCount as well as the service's.
    service.Stop();

    EXPECT_FALSE(service.IsListening());
    EXPECT_EQ(service.ConnectionCount(), 0);
    EXPECT_EQ(service.ActiveCount(), 0);
    EXPECT_EQ(ActiveCount, 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 0);
    EXPECT_TRUE(client->waitClosedByServer());
    EXPECT_TRUE(silent->waitClosedByServer());

    // Started again, it serves a new client.
    ASSERT_TRUE(service.Start(0));
    auto again = Connect();
    again->handshake(TSocketInfo());
    EXPECT_FALSE(again->nextReply().isEmpty());
}

}  // namespace
