// Clients that try to wear the server down, against the service in a process of its own:
// floods of login notices, clients that never read, connections that never finish a record,
// a process out of file descriptors. Each scenario ends with a fresh client answered. The
// bounds are liveness checks that a loaded machine shared with other work meets; the figures
// of each run are printed, and speed is measured by the benchmark.
#include "ServiceProcess.h"
#include "WaitUntil.h"
#include "WireClient.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Under the address sanitizer freed memory waits in quarantine: the memory bounds would
// measure the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// A client is answered, however busy the machine: an unanswered one waits this long.
constexpr int kAnswerMs = 30000;
constexpr qint64 kUnanswered = 1 << 30;

void ExpectGrowthBelow(long startKiB, long peakKiB, long limitKiB)
{
    if (!kSanitized) {
        EXPECT_LT(peakKiB - startKiB, limitKiB);
    }
}

// Milliseconds from connecting to the complete handshake reply; -1 when none came.
qint64 HandshakeMs(quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    WireClient client(port);
    client.handshake(TSocketInfo());
    return client.nextReply(kAnswerMs).isEmpty() ? -1 : clock.elapsed();
}

void ExpectAnswered(quint16 port, const char* when)
{
    const qint64 ms = HandshakeMs(port);
    std::printf("  handshake %s: %lld ms\n", when, ms);
    EXPECT_GE(ms, 0) << when;
}

QByteArray LoginNotices(int count)
{
    QByteArray notices;
    TSocketInfo record;
    record.DBName = QStringLiteral("001");
    record.AccName = QStringLiteral("样本账套");
    for (int i = 0; i < count; ++i) {
        record.LoginUser = QStringLiteral("用户%1").arg(i);
        notices += WireClient::Encoded(2, record);
    }
    return notices;
}

using Clients = std::vector<std::unique_ptr<WireClient>>;

Clients ConnectMany(quint16 port, int count)
{
    Clients clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<WireClient>(port));
    return clients;
}

struct Flood {
    int clients;
    int noticesEach;
};

// Names the case in test output instead of its bytes.
void PrintTo(const Flood& c, std::ostream* os)
{
    *os << c.clients << " clients, " << c.noticesEach << " notices each";
}

class NoticeFloodTest : public ::testing::TestWithParam<Flood> {};

TEST_P(NoticeFloodTest, EveryNoticeIsStoredAndOthersAreStillAnswered)
{
    const Flood flood = GetParam();
    const int total = flood.clients * flood.noticesEach;
    ServiceProcess service;
    ASSERT_NE(service.port(), 0);
    const long startKiB = service.stat().residentKiB;
    Clients flooders = ConnectMany(service.port(), flood.clients);
    const QByteArray notices = LoginNotices(flood.noticesEach);
    QElapsedTimer clock;
    clock.start();
    for (auto& client : flooders)
        client->send(notices);

    // While the notices pour in, a client that shakes hands is still answered.
    qint64 slowest = 0;
    long peakKiB = startKiB;
    ServiceProcess::Stat stat;
    while ((stat = service.stat()).recorded < total && clock.elapsed() < 120000) {
        peakKiB = std::max(peakKiB, stat.residentKiB);
        const qint64 ms = HandshakeMs(service.port());
        slowest = ms < 0 ? kUnanswered : std::max(slowest, ms);
    }
    const qint64 storedMs = clock.elapsed();
    std::printf("  %d clients x %d notices: %ld recorded in %lld ms (%.0f/s); slowest handshake "
                "meanwhile %lld ms; resident %ld -> peak %ld KiB\n",
                flood.clients, flood.noticesEach, stat.recorded, storedMs,
                1000.0 * double(stat.recorded) / double(std::max<qint64>(storedMs, 1)), slowest,
                startKiB, peakKiB);
    EXPECT_EQ(stat.recorded, total);
    EXPECT_EQ(service.rows(QStringLiteral("Closed=0")), total);
    EXPECT_LT(slowest, kUnanswered);  // every one answered
    ExpectGrowthBelow(startKiB, peakKiB, 64 * 1024);
    // One lookup per address names every row, however many notices it sent.
    const QString name = QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName();
    if (name != QStringLiteral("127.0.0.1")) {
        EXPECT_TRUE(WaitUntil([&] { return service.rows(QStringLiteral("MashineName=''")) == 0; }));
    }

    flooders.clear();
    EXPECT_TRUE(WaitUntil([&] { return service.rows(QStringLiteral("Closed=0")) == 0; }, 30000));
    ExpectAnswered(service.port(), "after the flood");
}

INSTANTIATE_TEST_SUITE_P(AbuseTest, NoticeFloodTest,
                         ::testing::Values(Flood {1, 20000}, Flood {50, 400}));

TEST(AbuseTest, ClientsThatNeverReadCostABoundedAmount)
{
    constexpr int kReaders = 20;
    constexpr int kHandshakesEach = 20000;
    constexpr qint64 kMaxUnsent = 64 * 1024;
    ServiceProcess service({QStringLiteral("--sndbuf"), QStringLiteral("16384")});
    ASSERT_NE(service.port(), 0);
    const long startKiB = service.stat().residentKiB;
    const QByteArray handshakes = WireClient::Encoded(1, TSocketInfo()).repeated(kHandshakesEach);
    std::vector<std::unique_ptr<QTcpSocket>> stubborn;
    for (int i = 0; i < kReaders; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, service.port());
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket->write(handshakes);
        stubborn.push_back(std::move(socket));
    }
    // Their replies back up until the service stops reading them ...
    ServiceProcess::Stat stat;
    ASSERT_TRUE(
        WaitUntil([&] { return (stat = service.stat()).unsent >= kReaders * kMaxUnsent; }, 60000))
        << stat.unsent;
    long peakKiB = stat.residentKiB;
    qint64 peakUnsent = stat.unsent;
    qint64 slowest = 0;
    for (int i = 0; i < 10; ++i) {
        const qint64 ms = HandshakeMs(service.port());
        slowest = ms < 0 ? kUnanswered : std::max(slowest, ms);
        stat = service.stat();
        peakKiB = std::max(peakKiB, stat.residentKiB);
        peakUnsent = std::max(peakUnsent, stat.unsent);
    }
    std::printf("  %d clients not reading, %d handshakes each sent: unsent peak %lld bytes; "
                "resident %ld -> peak %ld KiB; slowest handshake meanwhile %lld ms\n",
                kReaders, kHandshakesEach, peakUnsent, startKiB, peakKiB, slowest);
    EXPECT_LT(slowest, kUnanswered);  // every one answered
    // ... a reply or two beyond the limit each, and the memory that goes with it.
    EXPECT_LE(peakUnsent, kReaders * (kMaxUnsent + 1024));
    ExpectGrowthBelow(startKiB, peakKiB, 32 * 1024);

    stubborn.clear();
    EXPECT_TRUE(WaitUntil([&] { return service.stat().connections == 0; }));
    ExpectAnswered(service.port(), "after they left");
}

TEST(AbuseTest, ConnectionsThatNeverFinishARecordAreClosedAndLoginsKept)
{
    constexpr int kStalled = 200;
    constexpr int kLoggedIn = 3;
    ServiceProcess service({QStringLiteral("--record-ms"), QStringLiteral("500")});
    ASSERT_NE(service.port(), 0);
    Clients loggedIn = ConnectMany(service.port(), kLoggedIn);
    for (auto& client : loggedIn)
        client->send(LoginNotices(1));
    ASSERT_TRUE(WaitUntil([&] { return service.rows(QStringLiteral("Closed=0")) == kLoggedIn; }));

    Clients stalled = ConnectMany(service.port(), kStalled);
    for (int i = 0; i < kStalled; i += 2)  // half silent, half with a record begun
        stalled[size_t(i)]->send(QByteArray("2\x0A\x1A") + QByteArray(60000, 'A'));
    // One more sends a byte now and then, never a whole record.
    WireClient dribbler(service.port());
    QElapsedTimer clock;
    clock.start();
    while (dribbler.connected() && clock.elapsed() < kAnswerMs) {
        dribbler.send("2");
        WaitUntil([] { return false; }, 100);
    }
    EXPECT_FALSE(dribbler.connected());
    for (auto& client : stalled)
        EXPECT_TRUE(client->waitClosedByServer());
    const qint64 closedMs = clock.elapsed();
    const ServiceProcess::Stat stat = service.stat();
    std::printf("  %d stalled connections and a dribbler closed within %lld ms of a 500 ms limit; "
                "%d connections left, resident %ld KiB\n",
                kStalled, closedMs, stat.connections, stat.residentKiB);

    EXPECT_EQ(stat.connections, kLoggedIn);
    EXPECT_EQ(service.rows(QStringLiteral("Closed=0")), kLoggedIn);
    for (auto& client : loggedIn) {
        EXPECT_TRUE(client->connected());
        client->handshake(TSocketInfo());
        EXPECT_FALSE(client->nextReply().isEmpty());
    }
    ExpectAnswered(service.port(), "after the stalled ones were closed");
}

TEST(AbuseTest, OutOfDescriptorsTheListenerWaitsAndRecovers)
{
    // The sanitizers check memory through a pipe of their own: without descriptors they report
    // sound objects as broken and stop the service.
    if (kSanitized)
        GTEST_SKIP() << "needs descriptors the sanitizers would take";
    constexpr int kHostile = 300;
    ServiceProcess service({QStringLiteral("--nofile"), QStringLiteral("64")});
    ASSERT_NE(service.port(), 0);
    WireClient loggedIn(service.port());
    loggedIn.send(LoginNotices(1));
    ASSERT_TRUE(WaitUntil([&] { return service.rows(QStringLiteral("Closed=0")) == 1; }));

    Clients hostile = ConnectMany(service.port(), kHostile);
    ASSERT_TRUE(WaitUntil([&] { return service.stat().cannotAcceptLines == 1; }));
    QElapsedTimer window;
    window.start();
    const ServiceProcess::Stat before = service.stat();
    const double cpuBefore = service.cpuSeconds();
    WaitUntil([] { return false; }, 2000);  // out of descriptors for two seconds or more
    const ServiceProcess::Stat after = service.stat();
    const double cpu = service.cpuSeconds() - cpuBefore;
    const qint64 windowMs = window.elapsed();
    const long calls = after.acceptCalls - before.acceptCalls;
    std::printf("  limit 64 descriptors, %d connections: %d taken; in %lld ms out of "
                "descriptors %ld accept calls (%ld failed), %.2f s CPU\n",
                kHostile, before.connections, windowMs, calls,
                after.acceptFailures - before.acceptFailures, cpu);
    // A pause between attempts (one per 500 ms), not a spin (thousands per second), however
    // long the window grew on a busy machine; waiting costs next to no CPU time.
    EXPECT_LE(calls, 10 + windowMs / 100);
    EXPECT_LT(cpu, 0.5 * double(windowMs) / 1000.0);
    EXPECT_EQ(after.cannotAcceptLines, 1);

    hostile.clear();
    ExpectAnswered(service.port(), "once the descriptors are free");
    EXPECT_TRUE(loggedIn.connected());
    EXPECT_EQ(service.rows(QStringLiteral("Closed=0")), 1);
}

}  // namespace
