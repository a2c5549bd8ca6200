#pragma once
// Client programs under load: many non-blocking loopback connections driven by one epoll
// loop. A reply is complete at its ninth field separator, as the client programs read it.
#include <string>
#include <vector>

struct RoundTrips {
    long count = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double perSecond() const { return seconds > 0 ? double(count) / seconds : 0; }
};

class LoadGenerator {
public:
    LoadGenerator(int port, std::string handshake, std::string login);
    ~LoadGenerator();

    // n connections, each sending handshakes one after another for `seconds`.
    RoundTrips handshakes(int n, double seconds);
    // n clients, each connecting, shaking hands, sending a login notice and disconnecting,
    // again and again for `seconds`; answers the notices sent.
    long loginCycles(int n, double seconds);
    // Opens connections until `total` are held, each answered once; false when one failed.
    bool holdUpTo(int total, double timeoutSeconds);
    int held() const { return int(held_.size()); }
    void releaseHeld();

private:
    struct Conn;
    int connectOne();
    bool sendAll(int fd, const std::string& bytes);
    bool sendHandshakeOnceConnected(Conn& c);

    int port_;
    std::string handshake_;
    std::string login_;
    int ep_;
    std::vector<int> held_;
};
