// Load benchmark of the client service: handshake round trips and login cycles through
// loopback sockets against the real service on the embedded engine, in headless and in window
// mode, next to a minimal epoll echo server, a bare login-cycle server on plain SQLite and
// plain durable SQLite inserts measured in the same run. Loopback only; every phase is
// bounded in time, and the run ends by itself.
#include "BareLoginServer.h"
#include "Child.h"
#include "Churn.h"
#include "EchoServer.h"
#include "LoadGenerator.h"
#include "SampleRecord.h"
#include "ServiceHost.h"
#include "SqliteBaseline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

struct Cycles {
    long sent = 0;
    long written = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? double(written) / seconds : 0; }
};

// Login cycles for one phase; the rate is the rows written divided by the time until the
// last one is written.
Cycles MeasureCycles(Child& server, LoadGenerator& load)
{
    Cycles c;
    const double start = Now();
    c.sent = load.loginCycles(kClients, kPhaseSeconds);
    WaitForRows(server, c.sent, 60, c.written);
    c.seconds = Now() - start;
    return c;
}

void PrintCycles(const char* who, const Cycles& c)
{
    std::printf("  %-22s %9.0f cycles/s   (sent %ld, written %ld in %.2f s)\n", who, c.perSecond(),
                c.sent, c.written, c.seconds);
}

struct ServiceFigures {
    RoundTrips handshakes;
    Cycles cycles;
};

ServiceFigures MeasureService(const char* mode, const std::string& dataDir)
{
    Child service(mode, dataDir);
    const int port = PortOf(service);
    if (port <= 0) {
        std::fprintf(stderr, "the service did not start\n");
        return {};
    }
    LoadGenerator load(port, SampleRecord(1), SampleRecord(2));
    ServiceFigures f;
    f.handshakes = load.handshakes(kClients, kPhaseSeconds);
    f.cycles = MeasureCycles(service, load);
    return f;
}

// Connections held at once, each answered one handshake, by the headless service.
void MeasureHeld(const std::string& dataDir)
{
    Child service("--serve", dataDir);
    LoadGenerator load(PortOf(service), SampleRecord(1), SampleRecord(2));
    std::printf("Connections held at once (headless service, each answered one handshake)\n");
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
}

void PrintShares(const char* mode, const ServiceFigures& f, const RoundTrips& echo,
                 const Cycles& bare)
{
    std::printf("  %-8s handshakes %3.0f%% of echo (aim >= 70%%), p99 %.2fx (aim <= 1.5x);"
                " login cycles %3.0f%% of bare (aim >= 70%%)\n",
                mode, 100.0 * f.handshakes.perSecond() / echo.perSecond(),
                f.handshakes.p99Ms / echo.p99Ms, 100.0 * f.cycles.perSecond() / bare.perSecond());
}

// Each mode's figures as shares of the anchors measured beside them.
struct Shares {
    double handshakes[2];  // headless, window: of echo's rate
    double p99[2];         // of echo's p99
    double cycles[2];      // of the bare server's rate
};

Shares SharesOf(const ServiceFigures (&modes)[2], const RoundTrips& echo, const Cycles& bare)
{
    Shares s {};
    for (int m = 0; m < 2; ++m) {
        s.handshakes[m] = modes[m].handshakes.perSecond() / echo.perSecond();
        s.p99[m] = modes[m].handshakes.p99Ms / echo.p99Ms;
        s.cycles[m] = modes[m].cycles.perSecond() / bare.perSecond();
    }
    return s;
}

// The anchors and both modes of the service, one after the other.
Shares MeasureRound(const std::string& work)
{
    std::filesystem::create_directories(work);
    RoundTrips echo;
    {
        Child server("--echo", "-");
        LoadGenerator load(PortOf(server), SampleRecord(1), SampleRecord(2));
        echo = load.handshakes(kClients, kPhaseSeconds);
    }
    Cycles bare;
    {
        Child server("--bare", work + "/bare.db");
        LoadGenerator load(PortOf(server), SampleRecord(1), SampleRecord(2));
        bare = MeasureCycles(server, load);
    }
    const double sqlite = SqliteInsertsPerSecond(work + "/baseline.db", kPhaseSeconds);
    const ServiceFigures modes[2] = {MeasureService("--serve", work + "/Headless"),
                                     MeasureService("--serve-window", work + "/Window")};

    std::printf("Handshakes\n");
    PrintRoundTrips("epoll echo server", echo);
    PrintRoundTrips("service, headless", modes[0].handshakes);
    PrintRoundTrips("service, window", modes[1].handshakes);
    std::printf("\nLogin cycles (connect, handshake, notice, disconnect)\n");
    PrintCycles("bare login server", bare);
    PrintCycles("service, headless", modes[0].cycles);
    PrintCycles("service, window", modes[1].cycles);
    std::printf("  plain SQLite durable single-row inserts: %.0f/s\n\n", sqlite);
    std::printf("Service against the anchors\n");
    PrintShares("headless", modes[0], echo, bare);
    PrintShares("window", modes[1], echo, bare);
    std::printf("\n");
    return SharesOf(modes, echo, bare);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The loopback's rate swings from one run to the next by more than the service's share does:
// the median of the rounds' shares tells the service's place better than one round.
void PrintMedians(const std::vector<Shares>& rounds)
{
    std::printf("Median over %zu rounds\n", rounds.size());
    const char* modes[2] = {"headless", "window"};
    for (int m = 0; m < 2; ++m) {
        std::vector<double> handshakes, p99, cycles;
        for (const Shares& s : rounds) {
            handshakes.push_back(s.handshakes[m]);
            p99.push_back(s.p99[m]);
            cycles.push_back(s.cycles[m]);
        }
        std::printf("  %-8s handshakes %3.0f%% of echo (aim >= 70%%), p99 %.2fx (aim <= 1.5x);"
                    " login cycles %3.0f%% of bare (aim >= 70%%)\n",
                    modes[m], 100 * Median(handshakes), Median(p99), 100 * Median(cycles));
    }
    std::printf("\n");
}

// Drives a server started by hand (under a profiler, say) with handshakes or login cycles.
int Drive(int port, const char* what, double seconds)
{
    LoadGenerator load(port, SampleRecord(1), SampleRecord(2));
    if (std::strcmp(what, "cycles") == 0)
        std::printf("login cycles sent: %ld\n", load.loginCycles(kClients, seconds));
    else
        PrintRoundTrips("handshakes", load.handshakes(kClients, seconds));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--echo") == 0)
        return RunEchoServer();
    if (argc == 5 && std::strcmp(argv[1], "--drive") == 0)
        return Drive(std::atoi(argv[2]), argv[3], std::atof(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return RunBareLoginServer(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) {
        // Headless mode runs on Qt's own event dispatcher, window mode on the default one.
        setenv("QT_NO_GLIB", "1", 1);
        RaiseFileLimit();
        return RunServiceHost(argc, argv, argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--serve-window") == 0) {
        // The window on a GTK desktop: GLib's on its thread, Qt's own on the service's.
        unsetenv("QT_NO_GLIB");
        setenv("QT_NO_THREADED_GLIB", "1", 1);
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
    const int rounds
        = argc >= 3 && std::strcmp(argv[1], "--rounds") == 0 ? std::max(1, std::atoi(argv[2])) : 1;
    std::printf("Client service load, N = %d loopback clients, %.0f s per phase\n\n", kClients,
                kPhaseSeconds);
    std::vector<Shares> shares;
    for (int round = 1; round <= rounds; ++round) {
        if (rounds > 1)
            std::printf("Round %d of %d\n\n", round, rounds);
        shares.push_back(MeasureRound(work + "/round" + std::to_string(round)));
    }
    if (rounds > 1)
        PrintMedians(shares);
    MeasureHeld(work + "/Held");
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}
