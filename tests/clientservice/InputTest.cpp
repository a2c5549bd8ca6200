// What the service does with input that is not one plain record per segment.
#include "ServiceFixture.h"

namespace {

using InputTest = ServiceFixture;

// A type-1 record whose reply carries AccName back, as the split-record test checks; it is sent
// after each bad input to show the connection still works.
QByteArray Handshake()
{
    TSocketInfo record;
    record.DBName = QStringLiteral("001");
    record.AccName = QStringLiteral("账套");
    return WireClient::Encoded(1, record);
}

TEST_F(InputTest, OtherTypesAndGarbageGetNoAnswerAndChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool bad;  // not a record at all
    };
    TSocketInfo empty;
    // Types 3 and -1 are well-formed records that the service ignores quietly; the other four
    // cannot be read as records, and each must raise badRecord exactly once.
    const QList<Case> cases = {
        {"type 3", WireClient::Encoded(3, empty), false},
        {"type -1", WireClient::Encoded(-1, empty), false},
        {"text type", QByteArray("abc\x0A\x1A") + WireClient::Encoded(1, empty).mid(3), true},
        {"http request", "GET / HTTP/1.0\r\n\r\n", true},
        {"binary", QByteArray("\x00\xff\x1a\x0a", 4), true},
        {"long number", "123456789012345678", true},
    };
    QSignalSpy bad(&service, &ClientService::badRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bad.clear();
        auto client = Connect();
        client->send(c.bytes);
        EXPECT_EQ(client->pendingBytes(), QByteArray());
        EXPECT_EQ(bad.size(), c.bad ? 1 : 0);
        if (c.bad) {
            // The signal names the peer by address and port, here the client's own loopback port.
            EXPECT_EQ(bad.first().at(0).toString(),
                      QStringLiteral("127.0.0.1:%1").arg(client->localPort()));
        }
        // The connection stays usable for the next record.
        client->send(Handshake());
        EXPECT_FALSE(client->nextReply().isEmpty());
        // Neither the ignored types nor the handshake write a log row or count an active user.
        EXPECT_EQ(db.rowCount(), 0);
        EXPECT_EQ(service.ActiveCount(), 0);
    }
}

TEST_F(InputTest, RecordSplitOverSegmentsIsOneRecord)
{
    const QByteArray record = Handshake();
    const qsizetype inSeparator = record.indexOf('\x0A') + 1;  // between 0x0A and 0x1A
    // The cuts fall after the first byte, inside the two-byte separator, before the last byte, and
    // at four places at once; the same client is reused, so bytes left over from one round would
    // spoil the next.
    const QList<QList<qsizetype>> cuts = {
        {1},
        {inSeparator},
        {record.size() - 1},
        {2, 9, 15, record.size() - 2},
    };
    auto client = Connect();
    for (const QList<qsizetype>& cut : cuts) {
        client->sendInPieces(record, cut);
        TSocketInfo reply;
        ASSERT_EQ(reply.Decode(client->nextReply()), DecodeResult::Decoded);
        EXPECT_EQ(reply.AccName, QStringLiteral("账套"));
    }
    EXPECT_EQ(client->pendingBytes(), QByteArray());  // one reply per record, no more
}

TEST_F(InputTest, RecordsSentTogetherAreEachAnswered)
{
    auto client = Connect();
    // Three records in one write must give three replies, not one for the whole buffer.
    client->send(Handshake() + Handshake() + Handshake());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(client->nextReply().isEmpty());
}

TEST_F(InputTest, ConnectionThatNeverCompletesARecordIsDropped)
{
    QSignalSpy bad(&service, &ClientService::badRecord);
    // With a 4096-byte limit, a record begun with a valid header and followed by 5000 bytes with
    // no end goes over it, so the service reports it once and closes the connection.
    service.SetMaxBufferedBytes(4096);
    auto client = Connect();
    client->send(QByteArray("1\x0A\x1A") + QByteArray(5000, 'A'));
    EXPECT_TRUE(client->waitClosedByServer());
    EXPECT_EQ(bad.size(), 1);
    EXPECT_EQ(service.ConnectionCount(), 0);
}

}  // namespace

namespace {

TEST_F(InputTest, PeersOutsideTheAllowListGetNothingAndAreLoggedOnce)
{
    QStringList events;
    QObject::connect(&service, &ClientService::serviceEvent,
                     [&](const QString& line) { events << line; });
    service.SetAllowList(ClientAllowList::Parse(QStringLiteral("10.9.9.9")));
    for (int i = 0; i < 2; ++i) {
        WireClient refused(service.ListeningPort());
        refused.send(Handshake());
        EXPECT_TRUE(refused.waitClosedByServer());
        EXPECT_EQ(refused.pendingBytes(), QByteArray());
    }
    EXPECT_EQ(events.filter(QStringLiteral("refused client 127.0.0.1")).size(), 1);
    EXPECT_EQ(service.ConnectionCount(), 0);

    // A new allow list takes effect on the running service without a restart.
    service.SetAllowList(ClientAllowList::Parse(QStringLiteral("127.0.0.0/8")));
    auto allowed = Connect();
    allowed->send(Handshake());
    EXPECT_FALSE(allowed->nextReply().isEmpty());
}

}  // namespace
