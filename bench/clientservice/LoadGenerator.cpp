#include "LoadGenerator.h"

#include "Child.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int kFieldCount = 9;

// Counts record separators across reads, which may cut one in half.
struct ReplyReader {
    int separators = 0;
    bool lastWasLineFeed = false;

    // Reads what is there; true once a whole reply has arrived. Sets `closed` at end of stream.
    bool readFrom(int fd, bool& closed)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                closed = true;
                return false;
            }
            if (got < 0)
                return separators >= kFieldCount;
            for (ssize_t i = 0; i < got; ++i) {
                if (lastWasLineFeed && buffer[i] == '\x1A')
                    ++separators;
                lastWasLineFeed = buffer[i] == '\x0A';
            }
            if (separators >= kFieldCount)
                return true;
        }
    }
    void reset() { *this = {}; }
};

double Percentile(std::vector<double>& values, double p)
{
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

}  // namespace

struct LoadGenerator::Conn {
    int fd = -1;
    ReplyReader reader;
    double sentAt = 0;
    bool connecting = false;
};

LoadGenerator::LoadGenerator(int port, std::string handshake, std::string login)
    : port_(port),
      handshake_(std::move(handshake)),
      login_(std::move(login)),
      ep_(epoll_create1(0))
{
}

LoadGenerator::~LoadGenerator()
{
    releaseHeld();
    close(ep_);
}

int LoadGenerator::connectOne()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

bool LoadGenerator::sendAll(int fd, const std::string& bytes)
{
    return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

RoundTrips LoadGenerator::handshakes(int n, double seconds)
{
    std::unordered_map<int, Conn> conns;
    for (int i = 0; i < n; ++i) {
        Conn c;
        c.fd = connectOne();
        if (c.fd < 0)
            break;
        c.connecting = true;
        epoll_event ev {};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.fd = c.fd;
        epoll_ctl(ep_, EPOLL_CTL_ADD, c.fd, &ev);
        conns.emplace(c.fd, c);
    }
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    const double start = Now();
    const double end = start + seconds;
    long outstanding = 0;
    epoll_event events[512];
    while (!conns.empty() && (Now() < end || outstanding > 0) && Now() < end + 10) {
        const int got = epoll_wait(ep_, events, 512, 100);
        for (int i = 0; i < got; ++i) {
            Conn& c = conns[events[i].data.fd];
            if (c.connecting && (events[i].events & EPOLLOUT)) {
                c.sentAt = Now();
                if (sendHandshakeOnceConnected(c))
                    ++outstanding;
                continue;
            }
            bool closed = false;
            if (!c.reader.readFrom(c.fd, closed)) {
                if (closed) {
                    close(c.fd);
                    conns.erase(events[i].data.fd);
                    --outstanding;
                }
                continue;
            }
            const double now = Now();
            latencies.push_back((now - c.sentAt) * 1000.0);
            --outstanding;
            c.reader.reset();
            if (now < end) {
                c.sentAt = now;
                if (sendAll(c.fd, handshake_))
                    ++outstanding;
            }
        }
    }
    RoundTrips result;
    result.seconds = Now() - start;
    result.count = long(latencies.size());
    result.p50Ms = Percentile(latencies, 0.50);
    result.p99Ms = Percentile(latencies, 0.99);
    for (auto& [fd, c] : conns)
        close(fd);
    return result;
}

long LoadGenerator::loginCycles(int n, double seconds)
{
    std::unordered_map<int, Conn> conns;
    auto open = [&] {
        Conn c;
        c.fd = connectOne();
        if (c.fd < 0)
            return;
        c.connecting = true;
        epoll_event ev {};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.fd = c.fd;
        epoll_ctl(ep_, EPOLL_CTL_ADD, c.fd, &ev);
        conns.emplace(c.fd, c);
    };
    for (int i = 0; i < n; ++i)
        open();
    long notices = 0;
    const double end = Now() + seconds;
    epoll_event events[512];
    while (!conns.empty() && Now() < end) {
        const int got = epoll_wait(ep_, events, 512, 100);
        for (int i = 0; i < got; ++i) {
            const int fd = events[i].data.fd;
            Conn& c = conns[fd];
            if (c.connecting && (events[i].events & EPOLLOUT)) {
                sendHandshakeOnceConnected(c);
                continue;
            }
            bool closed = false;
            const bool answered = c.reader.readFrom(fd, closed);
            if (answered && sendAll(fd, login_))
                ++notices;
            if (answered || closed) {
                close(fd);
                conns.erase(fd);
                if (Now() < end)
                    open();
            }
        }
    }
    for (auto& [fd, c] : conns)
        close(fd);
    return notices;
}

// The connection is up: from now on only its answers are waited for.
bool LoadGenerator::sendHandshakeOnceConnected(Conn& c)
{
    c.connecting = false;
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.fd = c.fd;
    epoll_ctl(ep_, EPOLL_CTL_MOD, c.fd, &ev);
    return sendAll(c.fd, handshake_);
}

bool LoadGenerator::holdUpTo(int total, double timeoutSeconds)
{
    std::unordered_map<int, Conn> waiting;
    while (int(held_.size() + waiting.size()) < total) {
        const int fd = connectOne();
        if (fd < 0)
            return false;
        Conn c;
        c.fd = fd;
        c.connecting = true;
        epoll_event ev {};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.fd = fd;
        epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &ev);
        waiting.emplace(fd, c);
    }
    const double end = Now() + timeoutSeconds;
    epoll_event events[512];
    while (!waiting.empty() && Now() < end) {
        const int got = epoll_wait(ep_, events, 512, 100);
        for (int i = 0; i < got; ++i) {
            const int fd = events[i].data.fd;
            Conn& c = waiting[fd];
            if (c.connecting && (events[i].events & EPOLLOUT)) {
                sendHandshakeOnceConnected(c);
                continue;
            }
            bool closed = false;
            if (c.reader.readFrom(fd, closed)) {
                epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
                held_.push_back(fd);
                waiting.erase(fd);
            } else if (closed) {
                close(fd);
                waiting.erase(fd);
                for (auto& [other, w] : waiting)
                    close(other);
                return false;
            }
        }
    }
    const bool all = waiting.empty();
    for (auto& [fd, c] : waiting)
        close(fd);
    return all;
}

void LoadGenerator::releaseHeld()
{
    for (const int fd : held_)
        close(fd);
    held_.clear();
}
