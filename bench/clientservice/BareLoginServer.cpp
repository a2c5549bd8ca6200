#include "BareLoginServer.h"

#include "BareLogTable.h"
#include "Child.h"
#include "Loopback.h"
#include "clientservice/ClientService.h"

#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string_view>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::string_view kSep("\x0A\x1A", 2);
constexpr int kFields = 9;
constexpr size_t kMaxBuffered = 64 * 1024;
constexpr double kGroupSeconds = 0.005;

using Fields = std::array<std::string_view, kFields>;

// The length of the first whole record in `buffer` with its fields, 0 while it is incomplete.
size_t SplitRecord(std::string_view buffer, Fields& fields)
{
    size_t pos = 0;
    for (int i = 0; i < kFields; ++i) {
        const size_t sep = buffer.find(kSep, pos);
        if (sep == std::string_view::npos)
            return 0;
        fields[size_t(i)] = buffer.substr(pos, sep - pos);
        pos = sep + kSep.size();
    }
    return pos;
}

class GbkDecoder {
public:
    GbkDecoder() : cd_(iconv_open("UTF-8", "GBK")) {}
    ~GbkDecoder() { iconv_close(cd_); }
    std::string operator()(std::string_view field)
    {
        if (field.size() == 4 && strncasecmp(field.data(), "null", 4) == 0)
            return {};
        std::string out(field.size() * 2, '\0');
        char* in = const_cast<char*>(field.data());
        size_t inLeft = field.size();
        char* to = out.data();
        size_t outLeft = out.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        iconv(cd_, &in, &inLeft, &to, &outLeft);
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

struct Conn {
    std::string in;
    std::string ip;
    int port = 0;
    bool loggedIn = false;
};

class Server {
public:
    Server(const std::string& file) : log_(file)
    {
        const ClientService::HandshakeParams params = ClientService::DefaultHandshakeParams();
        replyHead_ = "1" + std::string(kSep) + std::to_string(params.param1) + std::string(kSep)
                     + std::to_string(params.param2) + std::string(kSep) + "Bench#Pw1"
                     + std::string(kSep);
    }
    int run();

private:
    void accept();
    void serve(int fd);
    void drop(int fd);
    void handle(Conn& c, int fd, const Fields& f);
    bool command();
    int waitMs() const;

    BareLogTable log_;
    GbkDecoder gbk_;
    std::string replyHead_;
    std::string reply_;
    std::unordered_map<int, Conn> conns_;
    int listener_ = -1;
    int ep_ = -1;
    double flushAt_ = 0;
};

void Server::accept()
{
    sockaddr_in peer {};
    socklen_t len = sizeof peer;
    int fd;
    while ((fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK))
           >= 0) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        Conn& c = conns_[fd];
        c = Conn {};
        c.ip = ip;
        c.port = ntohs(peer.sin_port);
        epoll_event add {};
        add.events = EPOLLIN;
        add.data.fd = fd;
        epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &add);
        len = sizeof peer;
    }
}

void Server::drop(int fd)
{
    const auto it = conns_.find(fd);
    if (it->second.loggedIn) {
        log_.queueClose(it->second.ip, it->second.port);
        if (!flushAt_)
            flushAt_ = Now() + kGroupSeconds;
    }
    conns_.erase(it);
    close(fd);
}

void Server::handle(Conn& c, int fd, const Fields& f)
{
    if (f[0] == "1") {
        reply_ = replyHead_;
        for (int i = 4; i < kFields; ++i)
            reply_.append(f[size_t(i)]).append(kSep);
        // The client waits for each reply, so the socket buffer always has room for it.
        const ssize_t sent = write(fd, reply_.data(), reply_.size());
        (void)sent;
    } else if (f[0] == "2") {
        log_.queueLogin(c.ip, c.port, gbk_(f[4]), gbk_(f[5]), gbk_(f[6]));
        c.loggedIn = true;
        if (!flushAt_)
            flushAt_ = Now() + kGroupSeconds;
    }
}

void Server::serve(int fd)
{
    Conn& c = conns_[fd];
    char buffer[16384];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0 || c.in.size() + size_t(got) > kMaxBuffered) {
        drop(fd);
        return;
    }
    c.in.append(buffer, size_t(got));
    Fields fields;
    size_t used = 0;
    while (size_t length = SplitRecord(std::string_view(c.in).substr(used), fields)) {
        handle(c, fd, fields);
        used += length;
    }
    c.in.erase(0, used);
}

bool Server::command()
{
    char buffer[256];
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    const bool open = std::strncmp(buffer, "open", 4) == 0;
    std::printf("%s %ld\n", open ? "open" : "count", open ? log_.openRows() : log_.rowsWritten());
    std::fflush(stdout);
    return true;
}

int Server::waitMs() const
{
    if (!flushAt_)
        return 1000;
    const double left = flushAt_ - Now();
    return left <= 0 ? 0 : int(left * 1000) + 1;
}

int Server::run()
{
    listener_ = ListenOnLoopback();
    if (listener_ < 0 || !log_.ok())
        return 1;
    ep_ = WatchListenerAndCommands(listener_);
    epoll_event events[256];
    for (;;) {
        const int n = epoll_wait(ep_, events, 256, waitMs());
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == 0) {
                if (!command())
                    return 0;
            } else if (fd == listener_) {
                accept();
            } else {
                serve(fd);
            }
        }
        if (flushAt_ && Now() >= flushAt_) {
            log_.flush();
            flushAt_ = 0;
        }
    }
}

}  // namespace

int RunBareLoginServer(const std::string& file)
{
    Server server(file);
    return server.run();
}
