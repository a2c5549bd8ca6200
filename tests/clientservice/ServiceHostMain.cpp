// The client service in a process of its own, for the tests that measure what clients cost it:
// its memory, its descriptors, its event loop. Prints "port N", then answers one line per
// command on standard input until it ends:
//   rows [WHERE]   rows of T_ClientLog (that match)
//   stat           connections, unsent bytes, logins recorded, accept calls and failures,
//                  "cannot accept" lines, resident KiB
// Options: --nofile N (soft and hard descriptor limit), --record-ms N, --accept-retry-ms N,
// --sndbuf N (the system's send buffer of each connection, so replies back up soon).
#include "clientservice/ClientService.h"
#include "LogDatabase.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<long> acceptCalls {0};
std::atomic<long> acceptFailures {0};
int sendBufferBytes = 0;  // for each accepted connection; 0 leaves the system's

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

int Option(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

void Answer(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

// Every accept of the listener passes here, so the tests can tell waiting from spinning.
extern "C" int accept4(int fd, sockaddr* address, socklen_t* length, int flags)
{
    using Accept = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto real = reinterpret_cast<Accept>(dlsym(RTLD_NEXT, "accept4"));
    ++acceptCalls;
    const int got = real(fd, address, length, flags);
    if (got < 0 && errno != EAGAIN)
        ++acceptFailures;
    if (got >= 0 && sendBufferBytes > 0)
        setsockopt(got, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
    return got;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const int nofile = Option(args, QStringLiteral("--nofile"), 0); nofile > 0) {
        const rlimit limit {rlim_t(nofile), rlim_t(nofile)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
    }
    sendBufferBytes = Option(args, QStringLiteral("--sndbuf"), 0);
    LogDatabase db;
    ClientService service(db.link());
    ConnectionLimits limits = service.Limits();
    limits.recordTimeLimitMs
        = Option(args, QStringLiteral("--record-ms"), limits.recordTimeLimitMs);
    limits.acceptRetryMs = Option(args, QStringLiteral("--accept-retry-ms"), limits.acceptRetryMs);
    service.SetLimits(limits);
    long recorded = 0;
    long cannotAccept = 0;
    QObject::connect(&service, &ClientService::serviceEvent, [&](const QString& line) {
        recorded += line.startsWith(QStringLiteral("login recorded")) ? 1 : 0;
        cannotAccept += line.startsWith(QStringLiteral("cannot accept")) ? 1 : 0;
    });
    if (!service.Start(0))
        return 1;
    Answer(QStringLiteral("port %1").arg(service.ListeningPort()));

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            service.Stop();
            app.quit();
            return;
        }
        input.append(buffer, got);
        for (qsizetype end; (end = input.indexOf('\n')) >= 0;) {
            const QString command = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            if (command.startsWith(QStringLiteral("rows")))
                Answer(QString::number(db.rowCount(command.mid(4).trimmed())));
            else if (command == QStringLiteral("stat"))
                Answer(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                           .arg(service.ConnectionCount())
                           .arg(service.UnsentBytes())
                           .arg(recorded)
                           .arg(acceptCalls.load())
                           .arg(acceptFailures.load())
                           .arg(cannotAccept)
                           .arg(ResidentKiB()));
            else
                Answer(QStringLiteral("?"));
        }
    });
    return app.exec();
}
