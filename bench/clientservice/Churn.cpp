#include "Churn.h"

#include "Child.h"
#include "LoadGenerator.h"
#include "SampleRecord.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kSampleSeconds = 10;
// The pause after a burst before resident memory is read again: longer than the service's
// wait for quiet before it hands freed heap back.
constexpr double kQuietSeconds = 2;

long Ask(Child& service, const std::string& command)
{
    const std::string reply = service.ask(command);
    const size_t blank = reply.find(' ');
    return blank == std::string::npos ? -1 : std::atol(reply.c_str() + blank + 1);
}

// Milliseconds from connecting to the whole reply of one handshake on a fresh connection;
// -1 when none came within 10 s.
double HandshakeMs(int port, const std::string& handshake)
{
    const double start = Now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int separators = 0;
    bool lineFeed = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && write(fd, handshake.data(), handshake.size()) == ssize_t(handshake.size())) {
        char buffer[512];
        ssize_t got = 0;
        while (separators < 9 && (got = read(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < got; ++i) {
                separators += lineFeed && buffer[i] == '\x1A' ? 1 : 0;
                lineFeed = buffer[i] == '\x0A';
            }
        }
    }
    close(fd);
    return separators >= 9 ? (Now() - start) * 1000.0 : -1;
}

struct Sample {
    double seconds;
    long residentKiB;
    long cycles;
    long written;
    double handshakeMs;
    long heapUsedKiB;
    long heapFreeKiB;
    long sqliteKiB;
    long quietResidentKiB;  // after the service has been quiet for a while
};

// The three figures of the service's "memory" answer.
void AskMemory(Child& service, Sample& s)
{
    const std::string reply = service.ask("memory");
    s.heapUsedKiB = s.heapFreeKiB = s.sqliteKiB = -1;
    std::sscanf(reply.c_str(), "memory %ld %ld %ld", &s.heapUsedKiB, &s.heapFreeKiB, &s.sqliteKiB);
}

}  // namespace

int RunChurn(int clients, double seconds, const std::string& csvPath, const std::string& workDir)
{
    Child service("--serve", workDir + "/Data");
    const std::string portLine = service.readLine();
    const int port = portLine.rfind("port ", 0) == 0 ? std::atoi(portLine.c_str() + 5) : -1;
    if (port <= 0) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const std::string handshake = SampleRecord(1);
    LoadGenerator load(port, handshake, SampleRecord(2));
    std::FILE* csv = std::fopen(csvPath.c_str(), "w");
    if (!csv) {
        std::fprintf(stderr, "cannot write %s\n", csvPath.c_str());
        return 1;
    }
    std::fprintf(csv, "seconds,resident_kib,cycles,rows_written,handshake_ms,heap_used_kib,"
                      "heap_free_kib,sqlite_kib,resident_quiet_kib\n");
    std::printf("Churn: %d clients for %.0f s (connect, handshake, login, disconnect)\n", clients,
                seconds);
    std::printf("  %8s %12s %10s %10s %12s %10s %10s %10s %12s\n", "seconds", "resident KiB",
                "cycles", "written", "handshake ms", "heap used", "heap free", "sqlite",
                "quiet KiB");
    std::vector<Sample> samples;
    const double start = Now();
    long cycles = 0;
    auto sample = [&] {
        Sample s {Now() - start,
                  service.residentKiB(),
                  cycles,
                  Ask(service, "count"),
                  HandshakeMs(port, handshake),
                  -1,
                  -1,
                  -1,
                  -1};
        AskMemory(service, s);
        usleep(useconds_t(kQuietSeconds * 1e6));
        s.quietResidentKiB = service.residentKiB();
        samples.push_back(s);
        std::fprintf(csv, "%.1f,%ld,%ld,%ld,%.2f,%ld,%ld,%ld,%ld\n", s.seconds, s.residentKiB,
                     s.cycles, s.written, s.handshakeMs, s.heapUsedKiB, s.heapFreeKiB, s.sqliteKiB,
                     s.quietResidentKiB);
        std::fflush(csv);
        std::printf("  %8.1f %12ld %10ld %10ld %12.2f %10ld %10ld %10ld %12ld\n", s.seconds,
                    s.residentKiB, s.cycles, s.written, s.handshakeMs, s.heapUsedKiB, s.heapFreeKiB,
                    s.sqliteKiB, s.quietResidentKiB);
        std::fflush(stdout);
    };
    sample();
    while (Now() - start < seconds) {
        cycles += load.loginCycles(clients, std::min(kSampleSeconds, seconds - (Now() - start)));
        sample();
    }
    // Every notice written, every row closed once the last connection is gone.
    long written = 0;
    const double waitStart = Now();
    while ((written = Ask(service, "count")) < cycles && Now() - waitStart < 60)
        usleep(10000);
    long open = -1;
    while ((open = Ask(service, "open")) != 0 && Now() - waitStart < 60)
        usleep(10000);
    usleep(200000);
    sample();
    std::fclose(csv);

    long peak = 0, quietPeak = 0;
    for (const Sample& s : samples) {
        peak = std::max(peak, s.residentKiB);
        quietPeak = std::max(quietPeak, s.quietResidentKiB);
    }
    const auto at = [&](double when) {
        for (const Sample& s : samples) {
            if (s.seconds >= when - 1)
                return s.residentKiB;
        }
        return samples.back().residentKiB;
    };
    std::printf("\n  resident KiB: start %ld, 1 min %ld, 5 min %ld, end %ld, peak %ld\n",
                samples.front().residentKiB, at(60), at(300), samples.back().residentKiB, peak);
    std::printf("  resident KiB %.0f s after each burst: end %ld, peak %ld\n", kQuietSeconds,
                samples.back().quietResidentKiB, quietPeak);
    std::printf("  cycles %ld, rows written %ld, open rows at the end %ld\n", cycles, written,
                open);
    std::printf("  handshake of a fresh client at the end: %.2f ms\n", samples.back().handshakeMs);
    std::printf("  curve written to %s\n", csvPath.c_str());
    return written == cycles && open == 0 && samples.back().handshakeMs >= 0
                   && samples.back().handshakeMs < 1000
               ? 0
               : 1;
}
