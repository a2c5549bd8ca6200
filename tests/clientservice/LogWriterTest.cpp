// The log written on a thread of its own: what a batch reports, and how the service follows
// the link's connection or does without it.
#include "clientservice/ClientLogSql.h"
#include "clientservice/LogWriter.h"
#include "LogDatabase.h"
#include "ServiceFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

LoginRow Row(int port)
{
    LoginRow row;
    row.machineIP = QStringLiteral("10.0.0.%1").arg(port % 7);
    row.connectPort = quint16(port);
    row.loginUser = QStringLiteral("操作员");
    return row;
}

TEST(LogWriterBatch, ReportsTheStoredWritesAndCountsAfterThem)
{
    LogDatabase db;
    ClientLink link = db.link();
    std::unique_ptr<dataaccess::Connection> connection = link.newConnection();
    connection->open(link.logConnectionText());
    std::atomic<int> finished = 0;
    LogWriter writer(std::move(connection), [&] { ++finished; });

    std::vector<LogWrite> writes;
    for (int port = 1; port <= 20; ++port)
        writes.push_back({InsertLoginStatement(Row(port)), QStringLiteral("row %1").arg(port)});
    writes.push_back({QStringLiteral("insert into NoSuchTable values(1)"), QStringLiteral("lost")});
    writes.push_back({CloseConnectionRowsStatement(QStringLiteral("10.0.0.1"), 1), QString()});
    writer.Submit(std::move(writes), LogWriter::Count::Yes);
    const std::optional<LogOutcome> outcome = writer.Take(LogWriter::Wait::Yes);

    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->storedEvents.size(), 20u);
    EXPECT_EQ(outcome->storedEvents.front(), QStringLiteral("row 1"));
    EXPECT_EQ(outcome->storedEvents.back(), QStringLiteral("row 20"));
    // Seven addresses, one of whose connections has closed its only row.
    EXPECT_EQ(outcome->openClients, std::optional<int>(7));
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 19);
    EXPECT_FALSE(writer.Take(LogWriter::Wait::Yes));  // an outcome is taken once
    EXPECT_FALSE(writer.Busy());
    // Told after the outcome is ready, so perhaps just after Take answered.
    EXPECT_TRUE(WaitUntil([&] { return finished == 1; }));
}

TSocketInfo Notice(const QString& user)
{
    TSocketInfo record;
    record.DBName = QStringLiteral("001");
    record.LoginUser = user;
    return record;
}

// A started service whose writer connection is opened with `text`, counting the connections
// it opens.
class LogWriterLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClientLink link = db.link();
        link.newConnection = [this, open = link.newConnection] {
            ++opened;
            return open();
        };
        link.logConnectionText = [this] { return text; };
        service = std::make_unique<ClientService>(link);
        QObject::connect(service.get(), &ClientService::serviceEvent, [this](const QString& line) {
            if (line.startsWith(QStringLiteral("login recorded")))
                recorded << line;
        });
        ASSERT_TRUE(service->Start(0));
    }

    // Logs in `count` clients one after the other; each row is reported before the next.
    void LogInClients(int count)
    {
        for (int i = 0; i < count; ++i) {
            const qsizetype before = recorded.size();
            WireClient client(service->ListeningPort());
            client.login(Notice(QStringLiteral("用户%1").arg(i)));
            ASSERT_TRUE(WaitUntil([&] { return recorded.size() == before + 1; }));
        }
    }

    LogDatabase db;
    QString text = LogDatabase::connectionText(QStringLiteral("QMXSMAccList"));
    int opened = 0;
    QStringList recorded;
    std::unique_ptr<ClientService> service;
};

TEST_F(LogWriterLink, ConnectionThatCannotOpenLeavesTheLogOnTheServiceThread)
{
    const int openedBefore = opened;
    text = LogDatabase::connectionText(QStringLiteral("QMXSMAccList"), QStringLiteral("wrong"));

    LogInClients(3);

    EXPECT_EQ(db.rowCount(), 3);
    // Not tried again for every write while it keeps failing.
    EXPECT_EQ(opened, openedBefore + 1);
    service->Stop();
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 0);
}

TEST_F(LogWriterLink, NewConnectionTextGivesTheWriterANewConnection)
{
    LogInClients(2);
    EXPECT_EQ(opened, 1);
    // The same database reached through another text, as after the link reconnects.
    text.replace(QStringLiteral("Persist Security Info=True"),
                 QStringLiteral("Persist Security Info=False"));
    LogInClients(2);
    EXPECT_EQ(opened, 2);

    EXPECT_EQ(db.rowCount(), 4);
    // The link loses the account list: the service writes through what it has.
    text.clear();
    LogInClients(1);
    EXPECT_EQ(db.rowCount(), 5);
    EXPECT_EQ(opened, 2);
}

// The real connection, each statement a millisecond slower: a disk that cannot keep up.
class SlowConnection : public ForwardingConnection {
public:
    explicit SlowConnection(std::unique_ptr<dataaccess::Connection> real)
        : ForwardingConnection(*real),
          owned_(std::move(real))
    {
    }
    void execute(const QString& batch) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ForwardingConnection::execute(batch);
    }

private:
    std::unique_ptr<dataaccess::Connection> owned_;
};

TEST(LogWriterQueue, AWriterThatFallsBehindHoldsTheSocketsBack)
{
    LogDatabase db;
    ClientLink link = db.link();
    link.newConnection
        = [open = link.newConnection] { return std::make_unique<SlowConnection>(open()); };
    ClientService service(link);
    ConnectionLimits limits = service.Limits();
    limits.maxQueuedLogWrites = 16;
    service.SetLimits(limits);
    ASSERT_TRUE(service.Start(0));

    constexpr int kNotices = 200;
    WireClient client(service.ListeningPort());
    QByteArray notices;
    for (int i = 0; i < kNotices; ++i)
        notices += WireClient::Encoded(2, Notice(QStringLiteral("用户%1").arg(i)));
    client.send(notices);

    qsizetype most = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            most = std::max(most, service.QueuedLogWrites());
            return db.rowCount() == kNotices;
        },
        60000));
    EXPECT_LE(most, limits.maxQueuedLogWrites);
}

}  // namespace
