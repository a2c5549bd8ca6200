/*
 * Runs the TCP port: it binds a socket, accepts on one thread and serves each accepted client on a
 * thread of its own through a SocketTransport (the socket plus a SecureChannel for TLS), a
 * ThrottledBackend and a Connection. The client list is shared by the accepting thread and stop()
 * under mutex_; each serving thread touches only its own Client and sets finished last. Finished
 * clients are joined and closed when the next connection arrives, and stop() shuts every socket
 * down and joins every thread. Until a client logs in its receives have a timeout, which ends the
 * connection when it runs out.
 */
#include "tdsserver/Listener.h"

#include "tdsserver/SecureChannel.h"
#include "tdsserver/ThrottledBackend.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tds {

namespace {

// The socket, with TLS between it and the connection once PRELOGIN agrees on it.
class SocketTransport : public Transport {
public:
    SocketTransport(int fd, std::shared_ptr<TlsContext> tls) : channel_(std::move(tls)), fd_(fd) {}

    Encryption negotiateEncryption(std::optional<Encryption> requested) override
    {
        return channel_.negotiate(requested);
    }

    void preloginAnswered() override { channel_.start(); }

    // Waits for the client's next bytes (none while a handshake is under way). False when the
    // client has gone or its TLS broke.
    bool receive(std::uint8_t* buffer, std::size_t size, Bytes& plain)
    {
        // The buffer is cleared first, so bytes that only advance a TLS handshake return true with
        // nothing in plain.
        plain.clear();
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A receive timeout from SO_RCVTIMEO shows up here as an error, so it ends the serving
            // loop just like a closed peer.
            return n > 0 && take(buffer, std::size_t(n), plain);
        }
    }

private:
    bool take(const std::uint8_t* data, std::size_t n, Bytes& plain)
    {
        Bytes wire;
        // Bytes the channel wants sent back, such as handshake replies, go out before the
        // plaintext is used; a failed send counts as a broken channel.
        return channel_.fromWire(data, n, plain, wire) && (wire.empty() || sendRaw(wire));
    }

    // False when the channel broke; the next receive() reports it.
    bool feedPlain(const std::uint8_t* data, std::size_t n, MessageAssembler& input)
    {
        Bytes plain;
        if (!take(data, n, plain))
            return false;
        input.feed(plain.data(), plain.size());
        return true;
    }

    bool sendRaw(const Bytes& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a vanished peer an error instead of SIGPIPE; partial sends loop
            // until everything is out, and a zero or failed send gives false.
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

    SecureChannel channel_;

public:
    bool send(const Bytes& bytes) override
    {
        Bytes wire;
        return channel_.toWire(bytes, wire) && sendRaw(wire);
    }

    void poll(MessageAssembler& input) override
    {
        std::uint8_t buffer[4096];
        for (;;) {
            // MSG_DONTWAIT takes only what has already arrived; EAGAIN ends the poll with the
            // connection still open.
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero read (peer closed) or any error other than no-data-yet marks the connection
            // closed.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                closed_ = true;
            if (n <= 0)
                return;
            if (!feedPlain(buffer, std::size_t(n), input))
                return;
        }
    }

    bool closed() const override { return closed_; }

private:
    int fd_;
    bool closed_ = false;
};

std::string addressText(const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        return text;
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
    // A dual-stack socket reports IPv4 clients as mapped IPv6 addresses; these are printed in IPv4
    // form, so allows() sees the same text whichever family carried them.
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
        inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    return text;
}

// A socket bound to the address (IPv6 with IPv4 beside it when none is given); -1 and why.
int bindSocket(const std::string& address, std::uint16_t port, std::string* error)
{
    sockaddr_storage where {};
    socklen_t size = 0;
    int family = AF_INET6;
    // An empty address or one with a colon takes the IPv6 path, and the empty one stays on the
    // any-address; anything else must be an IPv4 literal, so host names come back as a bad
    // address.
    if (address.empty() || address.find(':') != std::string::npos) {
        auto& a = reinterpret_cast<sockaddr_in6&>(where);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_any;
        if (!address.empty() && inet_pton(AF_INET6, address.c_str(), &a.sin6_addr) != 1) {
            *error = "bad address " + address;
            return -1;
        }
        size = sizeof a;
    } else {
        family = AF_INET;
        auto& a = reinterpret_cast<sockaddr_in&>(where);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
            *error = "bad address " + address;
            return -1;
        }
        size = sizeof a;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    const int on = 1, off = 0;
    // SO_REUSEADDR lets a restarted server bind while old connections to the port linger; turning
    // IPV6_V6ONLY off lets the IPv6 socket take IPv4 clients too.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(fd, 128) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Idle connections stay open as long as the client wants them, as SQL Server keeps them; its
// keep-alive probes (after 30 s idle, then every second) find a client machine that is gone.
void keepAlive(int fd)
{
    const int on = 1, idleSeconds = 30, intervalSeconds = 1, probes = 10;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
    // Ten unanswered probes one second apart after 30 s idle drop a dead peer after about 40 s.
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// How long a receive waits before it gives up (zero: for ever).
void receiveTimeout(int fd, std::chrono::milliseconds limit)
{
    timeval t {};
    // Milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 µs; zero
    // gives an empty timeval, which sets no limit.
    t.tv_sec = static_cast<time_t>(limit.count() / 1000);
    t.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

}  // namespace

struct Listener::Client {
    int fd = -1;
    std::string address;
    std::thread thread;
    std::atomic<bool> finished {false};
};

Listener::Listener(Backend& backend, ListenerSettings settings)
    : backend_(backend),
      settings_(std::move(settings)),
      throttle_(settings_.throttle)
{
}

Listener::~Listener()
{
    stop();
}

bool Listener::start()
{
    // Starting a listener that is already listening does nothing and succeeds.
    if (fd_ >= 0)
        return true;
    error_.clear();
    fd_ = bindSocket(settings_.address, settings_.port, &error_);
    if (fd_ < 0)
        return false;
    sockaddr_storage bound {};
    socklen_t size = sizeof bound;
    // The port is read back from the socket, so asking for port 0 reports the port the system
    // picked.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                             : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    // Both are reset here so a stopped listener can be started again.
    stopping_ = false;
    throttle_.resume();
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void Listener::stop()
{
    if (fd_ < 0)
        return;
    // stopping_ is set before the shutdown so that the failed accept it causes makes the loop
    // return; the acceptor is joined before the descriptor is closed and forgotten.
    stopping_ = true;
    throttle_.stop();            // a login held back answers now
    ::shutdown(fd_, SHUT_RDWR);  // wakes the accepting thread
    acceptor_.join();
    ::close(fd_);
    fd_ = -1;
    // The list is swapped out under the lock and the threads joined outside it, so
    // connectionCount() is not held up while connections wind down.
    std::list<std::unique_ptr<Client>> clients;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : clients_)
            ::shutdown(c->fd, SHUT_RDWR);  // a running batch sees it and ends
        clients.swap(clients_);
    }
    for (auto& c : clients) {
        c->thread.join();
        ::close(c->fd);
    }
}

std::size_t Listener::connectionCount() const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& c : clients_)
        n += c->finished ? 0 : 1;
    return n;
}

void Listener::reapFinished()
{
    std::list<std::unique_ptr<Client>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->finished) {
                // Finished clients are moved out under the lock and joined outside it; since
                // finished is set as serve() ends, those joins return quickly.
                done.splice(done.end(), clients_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : done) {
        c->thread.join();
        ::close(c->fd);
    }
}

void Listener::acceptLoop()
{
    while (!stopping_) {
        sockaddr_storage peer {};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // When out of descriptors or memory the loop waits 100 ms and tries again; any other
            // accept error ends the loop.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            return;
        }
        // Reaping happens only here, so a finished connection's thread and descriptor remain until
        // the next client arrives or stop() runs.
        reapFinished();
        const std::string address = addressText(peer);
        // A refused client is closed at once with no reply; with maxConnections 1024 and 1024 live
        // connections, the next one is closed.
        if ((settings_.allows && !settings_.allows(address))
            || connectionCount() >= settings_.maxConnections) {
            ::close(fd);
            continue;
        }
        const int on = 1;
        // TCP_NODELAY sends small replies at once instead of letting Nagle's algorithm hold them
        // back.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        keepAlive(fd);
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->address = address;
        // The Client's address stays fixed inside its unique_ptr; its thread is set while the lock
        // is held, so stop() and connectionCount(), which take the lock, never see the Client
        // before its thread exists.
        Client& c = *client;
        std::lock_guard lock(mutex_);
        clients_.push_back(std::move(client));
        c.thread = std::thread([this, &c] { serve(c); });
    }
}

void Listener::serve(Client& client)
{
    {
        SocketTransport transport(client.fd, settings_.tls);
        ThrottledBackend backend(backend_, throttle_, client.address);
        Connection connection(backend, transport, settings_.connection);
        std::uint8_t buffer[16384];
        Bytes plain;
        // The login timeout covers each receive until the connection reports a login; after that
        // it is set to zero, which means no limit.
        receiveTimeout(client.fd, settings_.loginTimeout);
        bool waitingForLogin = true;
        // The loop ends when the client goes, the timeout runs out, TLS breaks or the connection
        // refuses further input; empty plaintext from a handshake step is passed on like any
        // other.
        while (transport.receive(buffer, sizeof buffer, plain)
               && connection.receive(plain.data(), plain.size())) {
            if (waitingForLogin && connection.loggedIn()) {
                receiveTimeout(client.fd, std::chrono::milliseconds::zero());
                waitingForLogin = false;
            }
        }
    }  // the engine session closes here, rolling back what the client left open
    ::shutdown(client.fd, SHUT_RDWR);  // the client hears of it now, not when the thread is reaped
    // finished is set only after the socket is shut down; the descriptor itself is closed by
    // whoever joins this thread.
    client.finished = true;
}

}  // namespace tds
