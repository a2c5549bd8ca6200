// The service on a thread of its own: clients are served while the window's thread is busy,
// and the window's calls and the service's reports cross between the threads intact.
#include "clientservice/ClientService.h"
#include "clientservice/RecordFrame.h"
#include "clientservice/ServiceThread.h"
#include "LogDatabase.h"
#include "WireClient.h"

#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A client program on a thread of its own, on plain blocking sockets: it needs no event loop,
// so the test's thread can stay busy while it talks to the service.
class BlockingClient {
public:
    explicit BlockingClient(quint16 port) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        timeval timeout {5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BlockingClient() { ::close(fd_); }
    BlockingClient(const BlockingClient&) = delete;
    BlockingClient& operator=(const BlockingClient&) = delete;

    bool Send(const QByteArray& bytes)
    {
        return connected_
               && ::send(fd_, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    }
    // The next whole record; empty when none came within the timeout.
    QByteArray Reply()
    {
        QByteArray got;
        char buffer[4096];
        while (FindRecord(got).status == FrameStatus::Incomplete) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            got.append(buffer, n);
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

TSocketInfo Notice()
{
    TSocketInfo record;
    record.DBName = QStringLiteral("001");
    record.AccName = QStringLiteral("样本账套");
    record.LoginUser = QStringLiteral("系统管理员");
    return record;
}

// The link as the program gives it to the service's thread: no connection of the window's.
ClientLink ThreadLink(LogDatabase& db)
{
    ClientLink link = db.link();
    link.accList = {};
    return link;
}

TEST(ServiceThread, ServesClientsWhileTheWindowsThreadIsBusy)
{
    LogDatabase db;
    db.insertRow(1, QStringLiteral("10.0.0.9"), 4000, QDateTime::currentDateTime(), 0);
    auto host = std::make_unique<ClientServiceThread>(ThreadLink(db));
    ClientService& service = host->Service();
    QObject window;
    std::vector<int> counts;
    QStringList lines;
    bool reportsOnWindowThread = true;
    QObject::connect(host.get(), &ClientServiceThread::activeCountChanged, &window, [&](int count) {
        counts.push_back(count);
        reportsOnWindowThread &= QThread::currentThread() == window.thread();
    });
    QObject::connect(host.get(), &ClientServiceThread::serviceEvent, &window,
                     [&](const QString& line) {
                         lines << line.section(QLatin1Char(' '), 0, 1);
                         reportsOnWindowThread &= QThread::currentThread() == window.thread();
                     });
    ASSERT_TRUE(service.Start(0));
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 0);  // the last run's row, closed

    // This thread runs no event loop until the client has its reply and has logged in.
    BlockingClient client(service.ListeningPort());
    std::future<QByteArray> reply = std::async(std::launch::async, [&] {
        if (!client.Send(WireClient::Encoded(1, Notice())))
            return QByteArray();
        QByteArray got = client.Reply();
        client.Send(WireClient::Encoded(2, Notice()));
        return got;
    });
    TSocketInfo answered;
    ASSERT_EQ(answered.Decode(reply.get()), DecodeResult::Decoded);
    EXPECT_EQ(answered.MsgType, 1);
    ASSERT_TRUE(WaitUntil([&] { return db.rowCount(QStringLiteral("Closed=0")) == 1; }));

    EXPECT_EQ(service.ConnectionCount(), 1);
    EXPECT_EQ(service.CountOpenClients(), 1);
    ASSERT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1 && !counts.empty(); }));
    EXPECT_EQ(counts.back(), 1);
    // Ending it with the client still connected closes the client's row.
    service.Stop();
    host->DeliverReports();
    EXPECT_EQ(lines, QStringList({"started on", "client connected", "login recorded",
                                  "client disconnected", "stopped"}));
    EXPECT_TRUE(reportsOnWindowThread);
    host.reset();
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 0);
    EXPECT_EQ(db.rowCount(), 2);
}

// A flood of reports from another thread reaches this one whole and in order, in a few groups
// rather than one wake-up each.
TEST(ReportPacer, GroupsAFloodAndLosesNothing)
{
    constexpr int kHoldMs = 20;
    constexpr int kReports = 20000;
    std::mutex mutex;
    std::vector<int> noted;
    std::vector<int> delivered;
    int deliveries = 0;
    ReportPacer pacer(
        kHoldMs,
        [&] {
            std::vector<int> taken;
            {
                const std::lock_guard lock(mutex);
                taken.swap(noted);
            }
            delivered.insert(delivered.end(), taken.begin(), taken.end());
            deliveries += taken.empty() ? 0 : 1;
            return !taken.empty();
        },
        nullptr);
    QElapsedTimer clock;
    clock.start();
    std::thread producer([&] {
        for (int i = 0; i < kReports; ++i) {
            {
                const std::lock_guard lock(mutex);
                noted.push_back(i);
            }
            pacer.Note();
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return int(delivered.size()) == kReports; }));
    producer.join();
    const qint64 elapsed = clock.elapsed();
    for (int i = 0; i < kReports; ++i)
        ASSERT_EQ(delivered[std::size_t(i)], i);
    EXPECT_LE(deliveries, 2 + elapsed / kHoldMs);
}

TEST(ServiceThread, ErrorsOfItsCallsReachTheCaller)
{
    LogDatabase db;
    ClientLink link = ThreadLink(db);
    link.logConnectionText = [] { return QString(); };  // the link has no account list
    ClientServiceThread host(std::move(link));
    ASSERT_TRUE(host.Service().Start(0));
    EXPECT_THROW(host.Service().CountOpenClients(), dataaccess::DbError);
    EXPECT_TRUE(host.Service().IsListening());
}

}  // namespace
