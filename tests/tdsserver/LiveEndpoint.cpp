/*
 * Builds and tears down a live endpoint, and drives it as a raw TDS client. LiveEndpoint creates a
 * fresh engine instance and one database in a temporary folder, runs setup in it, then starts a
 * loopback listener on a system-chosen port. WireClient connects to that port and frames requests.
 * It reads replies packet by packet until the end-of-message bit and decodes the tokens, keeping
 * column metadata between replies. login must come first: it sends PRELOGIN and LOGIN7 before
 * batch or rpc.
 */
#include "LiveEndpoint.h"

#include "LiveClients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tdstest {

LiveEndpoint::LiveEndpoint(const std::string& database, const std::string& setup,
                           const std::function<void(tds::ListenerSettings&)>& adjust)
    : dir_(makeTempDir())
{
    const std::string data = dir_ + "/data";
    sqlengine::Instance::create(data, kPassword);
    auto s = sqlengine::Session::open(data, "sa", kPassword, "master");
    s->execute("create database " + database);
    s->execute("use " + database + "; " + setup);
    // Closes the setup session before the backend opens the same data folder.
    s.reset();
    backend_ = std::make_unique<tds::EngineBackend>(data);
    tds::ListenerSettings settings;
    settings.address = "127.0.0.1";
    settings.port = 0;
    // adjust runs after the defaults, so it can replace the address or port or add TLS.
    if (adjust)
        adjust(settings);
    listener_ = std::make_unique<tds::Listener>(*backend_, settings);
    if (!listener_->start())
        throw std::runtime_error("listen: " + listener_->error());
}

LiveEndpoint::~LiveEndpoint()
{
    // The listener goes before the backend it holds a reference to. Folder removal errors are
    // ignored through ec.
    listener_.reset();
    backend_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

WireClient::WireClient(std::uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect to the endpoint");
}

WireClient::~WireClient()
{
    drop();
}

void WireClient::drop()
{
    // fd_ is set to -1 after closing, so drop can be called again and the destructor does nothing
    // for a dropped or moved-from client.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void WireClient::send(tds::PacketType type, const Bytes& payload)
{
    const Bytes bytes = frame(type, payload);
    // send may write only part of the buffer, so the loop resumes at the offset. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of SIGPIPE.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("the endpoint closed the connection");
        sent += std::size_t(n);
    }
}

std::vector<Token> WireClient::reply()
{
    // Passing columns_ lets row tokens be decoded against the metadata of the last result set,
    // which may have arrived in an earlier reply.
    return readReplies(replyBytes(), tds::kTds74, &columns_);
}

Bytes WireClient::replyBytes()
{
    Bytes bytes;
    for (;;) {
        std::uint8_t header[tds::kPacketHeaderSize];
        std::size_t have = 0;
        const auto read = [&](std::uint8_t* into, std::size_t n) {
            for (have = 0; have < n;) {
                const ssize_t got = ::recv(fd_, into + have, n - have, 0);
                if (got <= 0)
                    throw std::runtime_error("the endpoint closed the connection");
                have += std::size_t(got);
            }
        };
        read(header, sizeof header);
        // Bytes 2 and 3 hold the big-endian packet length, header included. For example 0x00 0x10
        // gives 16, so 16 minus the header size body bytes follow. A length below the header size
        // would leave a negative body, so it is rejected.
        const std::size_t length = std::size_t(header[2] << 8) | header[3];
        if (length < sizeof header)
            throw std::runtime_error("bad packet length");
        // The headers stay in the result, so callers get each packet exactly as sent.
        bytes.insert(bytes.end(), header, header + sizeof header);
        const std::size_t at = bytes.size();
        bytes.resize(at + length - sizeof header);
        read(bytes.data() + at, length - sizeof header);
        // Packets are read until one carries the end-of-message status bit.
        if (header[1] & tds::kStatusEndOfMessage)
            return bytes;
    }
}

std::vector<Token> WireClient::login(const std::string& password, const std::string& database,
                                     std::uint32_t version)
{
    send(tds::PacketType::Prelogin, preloginRequest());
    // The PRELOGIN reply is read and discarded so the next read starts at the LOGIN7 reply.
    replyBytes();
    LoginFields f;
    f.password = password;
    f.database = database;
    f.version = version;
    send(tds::PacketType::Login7, login7Payload(f));
    return reply();
}

std::vector<Token> WireClient::batch(const std::string& text)
{
    send(tds::PacketType::SqlBatch, sqlBatchPayload(text));
    return reply();
}

std::vector<Token> WireClient::rpc(const Bytes& payload)
{
    send(tds::PacketType::Rpc, payload);
    return reply();
}

std::string errorsOf(const std::vector<Token>& tokens)
{
    std::string out;
    // Each token of type 0xAA gives one line made of its number, a space and its text.
    for (const Token& t : tokensOf(tokens, 0xAA))
        out += std::to_string(t.number) + " " + t.text + "\n";
    return out;
}

}  // namespace tdstest
