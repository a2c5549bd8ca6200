// Handshake, login notice, count and disconnect through real loopback sockets.
#include "clientservice/ClientLogSql.h"
#include "ServiceFixture.h"

#include <QHostInfo>

namespace {

using ServiceTest = ServiceFixture;

QList<QByteArray> Fields(const QByteArray& record)
{
    // Splits a raw reply on the 0x0A separator and drops the 0x1A byte that may lead a field, so
    // fields compare as plain text.
    QList<QByteArray> fields = record.split('\x0A');
    for (QByteArray& f : fields) {
        if (f.startsWith('\x1A'))
            f.remove(0, 1);
    }
    return fields;
}

TEST_F(ServiceTest, HandshakeCarriesThePasswordAndTheClientsStringsBack)
{
    auto client = Connect();
    TSocketInfo sent;
    sent.Param1 = 7;
    sent.DBPassword = QStringLiteral("client text");
    sent.DBName = QStringLiteral("002");
    sent.AccName = QStringLiteral("华东分公司");
    sent.Reserved1 = QStringLiteral("r1");
    client->handshake(sent);

    const QByteArray reply = client->nextReply();
    TSocketInfo got;
    ASSERT_EQ(got.Decode(reply), DecodeResult::Decoded);
    EXPECT_EQ(got.MsgType, 1);
    // The client's Param1 of 7 is not echoed back: both parameters come from the service's
    // defaults. The password is replaced by the log database's sa password, while the client's
    // strings return as sent.
    EXPECT_EQ(got.Param1, ClientService::DefaultHandshakeParams().param1);
    EXPECT_EQ(got.Param2, ClientService::DefaultHandshakeParams().param2);
    EXPECT_EQ(got.DBPassword, LogDatabase::saPassword());
    EXPECT_EQ(got.DBName, sent.DBName);
    EXPECT_EQ(got.AccName, sent.AccName);
    EXPECT_EQ(got.Reserved1, sent.Reserved1);
    const QList<QByteArray> fields = Fields(reply);
    EXPECT_EQ(fields.at(6), "null");  // the empty LoginUser travels as "null"
    EXPECT_EQ(fields.at(8), "null");

    // A handshake writes no row and counts no client.
    EXPECT_EQ(client->pendingBytes(), QByteArray());
    EXPECT_EQ(db.rowCount(), 0);
    EXPECT_EQ(service.ActiveCount(), 0);
}

TEST_F(ServiceTest, LoginNoticeWritesAnOpenRowAndCountsTheMachine)
{
    QSignalSpy counts(&service, &ClientService::activeCountChanged);
    auto client = Connect();
    LogIn(*client);

    const dataaccess::RowSet rows = db.rows();
    ASSERT_EQ(rows.rowCount(), 1);
    // The first row of an empty log gets KeyID 1 from the insert's max-plus-one.
    EXPECT_EQ(rows.fieldInt(0, "KeyID"), 1);
    EXPECT_EQ(rows.fieldText(0, "MashineIP"), "127.0.0.1");
    // The host name follows the row once the name service has answered.
    QString name = QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName();
    // If the lookup gives back only the address, the expected name is empty.
    name = name == "127.0.0.1" ? QString() : name;
    EXPECT_TRUE(WaitUntil([&] { return db.rows().fieldText(0, "MashineName") == name; }));
    // Checked on the snapshot taken earlier; only the host name is read again, since it arrives
    // later.
    EXPECT_EQ(rows.fieldInt(0, "ConnectPort"), client->localPort());
    EXPECT_EQ(rows.fieldText(0, "DBName"), "001");
    EXPECT_EQ(rows.fieldText(0, "AccName"), "样本账套");
    EXPECT_EQ(rows.fieldText(0, "LoginUser"), "系统管理员");
    EXPECT_FALSE(rows.fieldText(0, "LoginTime").isEmpty());
    EXPECT_TRUE(rows.value(0, rows.columnIndex("LogoutTime")).isNull());
    EXPECT_EQ(rows.fieldInt(0, "Closed"), 0);

    EXPECT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1; }));
    // The program-wide ActiveCount value matches the service's count, and the last
    // activeCountChanged signal carries 1.
    EXPECT_EQ(ActiveCount, 1);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().at(0).toInt(), 1);
}

// The name fills the rows written since its lookup began, never an older row that happens to
// share the address and port (nor does the update look over the whole log to find them).
TEST_F(ServiceTest, HostNameFillsOnlyTheRowsWrittenSinceItsLookupBegan)
{
    QString name = QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName();
    if (name.isEmpty() || name == "127.0.0.1")
        GTEST_SKIP() << "the name service knows no name for 127.0.0.1";
    auto client = Connect();
    // A closed row from yesterday with the same address and port and a blank name must stay blank
    // after the new login's lookup answers.
    db.insertRow(1, QStringLiteral("127.0.0.1"), client->localPort(),
                 QDateTime::currentDateTime().addDays(-1), 1);
    db.connection().execute(QStringLiteral("update T_ClientLog set MashineName='' where KeyID=1"));
    LogIn(*client);

    EXPECT_TRUE(WaitUntil([&] { return db.rows("KeyID=2").fieldText(0, "MashineName") == name; }));
    EXPECT_EQ(db.rows("KeyID=1").fieldText(0, "MashineName"), "");
}

TEST_F(ServiceTest, ClientTextIsStoredExactlyAndNeverChangesTheStatement)
{
    auto client = Connect();
    // Each name tries to end or extend the quoted value, comment out the rest, or run a second
    // statement. Each must come back verbatim with Closed still 0, so the embedded update never
    // ran.
    const QStringList names = {
        QStringLiteral("O'Brien"),
        QStringLiteral("a -- b"),
        QStringLiteral("x', GetDate(), 0) --"),
        QStringLiteral("'); update T_ClientLog set Closed=9 --"),
        QStringLiteral("[名称]]'';"),
    };
    for (const QString& name : names)
        LogIn(*client, name);

    const dataaccess::RowSet rows = db.rows();
    ASSERT_EQ(rows.rowCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rows.fieldText(i, "AccName"), names[i]);
        EXPECT_EQ(rows.fieldInt(i, "Closed"), 0);
    }
}

TEST_F(ServiceTest, TwoLoginsFromOneMachineCountOnce)
{
    auto first = Connect();
    auto second = Connect();
    LogIn(*first);
    LogIn(*second);
    EXPECT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1; }));
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 2);

    // One leaves: its row closes and the count drops by one, to 0 ...
    const quint16 leaving = first->localPort();
    Disconnect(first);
    // The count falls at once, with no wait: the disconnect lowers it although the machine still
    // has an open row through the second connection.
    EXPECT_EQ(service.ActiveCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return db.rowCount(QStringLiteral("Closed=1")) == 1; }));
    const dataaccess::RowSet closed = db.rows(QStringLiteral("Closed=1"));
    ASSERT_EQ(closed.rowCount(), 1);
    EXPECT_EQ(closed.fieldInt(0, "ConnectPort"), leaving);
    EXPECT_FALSE(closed.fieldText(0, "LogoutTime").isEmpty());

    // ... until the next reconciliation finds the machine still there.
    service.ReconcileCount();
    // Reconciling counts from the open rows, so the remaining connection's row brings the count
    // back to 1.
    EXPECT_EQ(service.ActiveCount(), 1);
}

TEST_F(ServiceTest, ConnectCountsOnlyMachinesWithOpenRowsBoundedByConnections)
{
    db.insertRow(1, QStringLiteral("10.0.0.5"), 4000, QDateTime::currentDateTime(), 0);
    db.insertRow(2, QStringLiteral("10.0.0.6"), 4000, QDateTime::currentDateTime(), 0);
    auto client = Connect();
    // Two open machines, one connection.
    EXPECT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1; }));
    auto other = Connect();
    EXPECT_TRUE(WaitUntil([&] { return service.ActiveCount() == 2; }));
}

TEST_F(ServiceTest, DisconnectAllClosesEveryConnectionAndRow)
{
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Connect());
        LogIn(*clients.back());
    }
    auto silent = Connect();  // connected, never logged in

    // Checked straight after the call with no wait, so connections are dropped and rows closed
    // before it returns. The listener stays open.
    service.DisconnectAll();

    EXPECT_EQ(service.ConnectionCount(), 0);
    EXPECT_EQ(service.ActiveCount(), 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 0);
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=1 and LogoutTime is not null")), 3);
    for (auto& client : clients)
        EXPECT_TRUE(client->waitClosedByServer());
    EXPECT_TRUE(silent->waitClosedByServer());
    EXPECT_TRUE(service.IsListening());
}

TEST_F(ServiceTest, LoginFollowedAtOnceByDisconnectEndsWithItsRowClosed)
{
    // Each client closes right after its notice, so writing the row races with closing it. All
    // five rows must end closed with a logout time.
    for (int i = 0; i < 5; ++i) {
        auto client = Connect();
        TSocketInfo record;
        record.DBName = QStringLiteral("00%1").arg(i);
        client->login(record);
        client->close();
        client.reset();
    }
    ASSERT_TRUE(WaitUntil([&] { return db.rowCount() == 5 && service.ConnectionCount() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return db.rowCount(QStringLiteral("Closed=1")) == 5; }));
    EXPECT_EQ(db.rowCount(QStringLiteral("LogoutTime is null")), 0);
    EXPECT_EQ(service.ActiveCount(), 0);
}

TEST_F(ServiceTest, LogFailureIsIgnoredAndTheCountFailureReported)
{
    QSignalSpy failures(&service, &ClientService::countFailed);
    // With the table gone, every log write and count fails. The service must still answer the
    // handshake and raise countFailed, and a new connection raises it again.
    db.connection().execute(QStringLiteral("drop table T_ClientLog"));
    auto client = Connect();
    TSocketInfo record;
    client->login(record);
    client->handshake(record);
    EXPECT_FALSE(client->nextReply().isEmpty());  // the service goes on answering
    EXPECT_TRUE(WaitUntil([&] { return failures.size() >= 1; }));
    auto second = Connect();  // a later burst of events is reported again
    EXPECT_TRUE(WaitUntil([&] { return failures.size() >= 2; }));
    EXPECT_EQ(service.ActiveCount(), 0);
}

}  // namespace
