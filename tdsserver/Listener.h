#pragma once
// The endpoint's port: one thread per connection, each with its own engine session, so a long
// query never holds up another client, the client service or the console.
#include "tdsserver/Backend.h"
#include "tdsserver/Connection.h"
#include "tdsserver/LoginThrottle.h"

#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tds {

class TlsContext;

struct ListenerSettings {
    std::string address;  // empty: every address, IPv4 and IPv6
    std::uint16_t port = 1433;
    // Whether a client address ("10.0.0.5", "::1") may connect; unset: everyone.
    std::function<bool(const std::string& address)> allows;
    std::size_t maxConnections = 1024;
    ConnectionSettings connection;
    // The TLS identity offered in PRELOGIN; none: every connection stays clear.
    std::shared_ptr<TlsContext> tls;
    ThrottlePolicy throttle;
    // A client must have logged in this long after it connected, or its connection (and the
    // thread serving it) is let go; once logged in it may stay idle as long as it likes.
    std::chrono::milliseconds loginTimeout {60000};
};

class Listener {
public:
    Listener(Backend& backend, ListenerSettings settings);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and listens; false with error() saying why (the port in use, ...).
    bool start();
    // Closes the port and every connection, waiting for their threads.
    void stop();
    bool listening() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    const std::string& error() const { return error_; }
    std::size_t connectionCount() const;

private:
    struct Client;
    void acceptLoop();
    void serve(Client& client);
    void reapFinished();

    Backend& backend_;
    ListenerSettings settings_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::string error_;
    std::thread acceptor_;
    std::atomic<bool> stopping_ {false};
    mutable std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
    LoginThrottle throttle_;
};

}  // namespace tds
