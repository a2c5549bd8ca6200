#pragma once
// The endpoint over the embedded engine on a loopback port of its own, with a fresh instance in
// a temporary folder, and a client that speaks to it over a real socket.
#include "ClientBytes.h"
#include "tdsserver/EngineBackend.h"
#include "tdsserver/Listener.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tdstest {

class LiveEndpoint {
public:
    static constexpr const char* kPassword = "Sa密码#1";
    // An instance with the database `database`, set up by `setup` (run on it), and a listener.
    // adjust may change the listener's settings before it starts.
    LiveEndpoint(const std::string& database, const std::string& setup,
                 const std::function<void(tds::ListenerSettings&)>& adjust = {});
    ~LiveEndpoint();
    LiveEndpoint(const LiveEndpoint&) = delete;
    LiveEndpoint& operator=(const LiveEndpoint&) = delete;

    std::uint16_t port() const { return listener_->port(); }
    const std::string& dir() const { return dir_; }
    tds::Listener& listener() { return *listener_; }

private:
    std::string dir_;
    std::unique_ptr<tds::EngineBackend> backend_;
    std::unique_ptr<tds::Listener> listener_;
};

// A client over a socket, as a driver frames its requests (TDS 7.4, packets of 4096).
class WireClient {
public:
    explicit WireClient(std::uint16_t port);
    ~WireClient();
    WireClient(WireClient&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)),
          columns_(std::move(other.columns_))
    {
    }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    std::vector<Token> login(const std::string& password, const std::string& database,
                             std::uint32_t version = tds::kTds74);
    std::vector<Token> batch(const std::string& text);
    std::vector<Token> rpc(const Bytes& payload);
    void send(tds::PacketType type, const Bytes& payload);
    // The tokens of the next whole reply message.
    std::vector<Token> reply();
    Bytes replyBytes();
    // Drops the connection without a word, as a client that dies does.
    void drop();

private:
    int fd_ = -1;
    std::vector<tds::Column> columns_;  // of the last result set
};

// The errors among tokens, as "number text" lines.
std::string errorsOf(const std::vector<Token>& tokens);

}  // namespace tdstest
