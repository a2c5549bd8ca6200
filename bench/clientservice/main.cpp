// Load benchmark of the client service: handshake round trips and login notices through
// loopback sockets against the real service on the embedded engine, next to a minimal epoll
// echo server and plain durable SQLite inserts measured in the same run. Loopback only;
// every phase is bounded in time, and the run ends by itself.
#include "Child.h"
#include "Churn.h"
#include "EchoServer.h"
#include "LoadGenerator.h"
#include "SampleRecord.h"
#include "ServiceHost.h"
#include "SqliteBaseline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kClients = 200;
constexpr double kPhaseSeconds = 4;
constexpr int kHoldSteps[] = {500, 1000, 2000, 4000, 8000};

int PortOf(Child& child)
{
    const std::string line = child.readLine();
    return line.rfind("port ", 0) == 0 ? std::atoi(line.c_str() + 5) : -1;
}

long RecordedLogins(Child& service)
{
    const std::string reply = service.ask("count");
    return reply.rfind("count ", 0) == 0 ? std::atol(reply.c_str() + 6) : -1;
}

void PrintRoundTrips(const char* who, const RoundTrips& r)
{
    std::printf("  %-22s %9.0f round trips/s   p50 %6.3f ms   p99 %6.3f ms   (%ld in %.1f s)\n",
                who, r.perSecond(), r.p50Ms, r.p99Ms, r.count, r.seconds);
}

std::string MakeWorkDir()
{
    char pattern[] = "/tmp/clientservice_bench.XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// Seconds until the service has written `expected` rows, at most `limit`.
double WaitForRows(Child& service, long expected, double limit, long& written)
{
    const double start = Now();
    while ((written = RecordedLogins(service)) < expected && Now() - start < limit)
        usleep(2000);
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--echo") == 0)
        return RunEchoServer();
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) {
        RaiseFileLimit();
        return RunServiceHost(argc, argv, argv[2]);
    }
    RaiseFileLimit();
    const std::string work = MakeWorkDir();
    if (work.empty())
        return 1;
    if (argc >= 2 && std::strcmp(argv[1], "--churn") == 0) {
        const double seconds = argc >= 3 ? std::atof(argv[2]) : 600;
        const int status = RunChurn(1000, seconds, argc >= 4 ? argv[3] : "churn_rss.csv", work);
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
        return status;
    }
    const std::string handshake = SampleRecord(1);
    const std::string login = SampleRecord(2);

    std::printf("Client service load, N = %d loopback clients, %.0f s per phase\n\n", kClients,
                kPhaseSeconds);
    RoundTrips echo;
    {
        Child server("--echo", "-");
        LoadGenerator load(PortOf(server), handshake, login);
        echo = load.handshakes(kClients, kPhaseSeconds);
    }
    const double sqlite = SqliteInsertsPerSecond(work + "/baseline.db", kPhaseSeconds);

    Child service("--serve", work + "/Data");
    const int port = PortOf(service);
    if (port <= 0) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    LoadGenerator load(port, handshake, login);
    const RoundTrips served = load.handshakes(kClients, kPhaseSeconds);
    std::printf("Handshakes\n");
    PrintRoundTrips("epoll echo server", echo);
    PrintRoundTrips("client service", served);
    std::printf("  service / echo: rate %.0f%% (aim >= 50%%), p99 %.2fx (aim <= 2x)\n\n",
                100.0 * served.perSecond() / echo.perSecond(), served.p99Ms / echo.p99Ms);

    const double loginStart = Now();
    const long sent = load.loginCycles(kClients, kPhaseSeconds);
    long written = 0;
    WaitForRows(service, sent, 60, written);
    const double loginSeconds = Now() - loginStart;
    const double notices = double(written) / loginSeconds;
    std::printf("Login notices (connect, handshake, notice, disconnect)\n");
    std::printf("  sent %ld, written %ld in %.2f s: %.0f notices/s\n", sent, written, loginSeconds,
                notices);
    std::printf("  plain SQLite durable inserts: %.0f/s; service / SQLite %.0f%% (aim >= 70%%)\n\n",
                sqlite, 100.0 * notices / sqlite);

    std::printf("Connections held at once (each answered one handshake)\n");
    int largest = 0;
    long idleKiB = -1;
    for (const int step : kHoldSteps) {
        const bool ok = load.holdUpTo(step, 30);
        std::printf("  %5d: %s\n", step, ok ? "held" : "failed");
        if (!ok)
            break;
        largest = step;
        if (step == 1000) {
            usleep(500000);
            idleKiB = service.residentKiB();
        }
    }
    load.releaseHeld();
    std::printf("  largest N held: %d\n", largest);
    std::printf("  service resident memory at 1000 idle clients: %.1f MiB\n",
                double(idleKiB) / 1024);
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
