#pragma once
// TLS as TDS 7.x carries it, between the socket and the connection: the handshake inside
// PRELOGIN packets, then TLS records on the bare stream, for the whole connection or for the
// login's first packet only (a client that leaves encryption off still hides its password).
#include "tdsserver/Bytes.h"
#include "tdsserver/Prelogin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct ssl_st;

namespace tds {

class TlsContext;

// The answer to a client's PRELOGIN encryption option, as SQL Server gives it when it holds a
// certificate and does not force encryption.
Encryption answerEncryption(std::optional<Encryption> requested, bool haveCertificate);

class SecureChannel {
public:
    // Without a context the channel stays clear and answers every client NotSupported.
    explicit SecureChannel(std::shared_ptr<TlsContext> context);
    ~SecureChannel();
    SecureChannel(const SecureChannel&) = delete;
    SecureChannel& operator=(const SecureChannel&) = delete;

    // The PRELOGIN answer for the client's option, kept for start().
    Encryption negotiate(std::optional<Encryption> requested);
    // The PRELOGIN answer has left in clear: the handshake agreed on begins with the next bytes.
    void start();

    // Bytes from the socket: what the connection reads goes to plain, handshake answers and
    // alerts to wire (to be sent at once). False on a broken handshake or record, or when the
    // client closed its TLS session: the connection ends, fault() says why.
    bool fromWire(const std::uint8_t* data, std::size_t n, Bytes& plain, Bytes& wire);
    // The connection's bytes as they go on the socket. False when TLS fails.
    bool toWire(const Bytes& plain, Bytes& wire);

    // The whole connection runs over TLS (the handshake is done).
    bool encrypting() const { return state_ == State::Encrypted; }
    const std::string& fault() const { return fault_; }

private:
    enum class State { Clear, Handshake, LoginPacket, Encrypted, Broken };

    bool handshake(Bytes& plain, Bytes& wire);
    bool loginPacket(Bytes& plain);
    bool readRecords(Bytes& plain, Bytes& wire);
    void wrapFlight(const Bytes& flight, Bytes& wire);
    bool fail(const std::string& why);

    std::shared_ptr<TlsContext> context_;
    ssl_st* ssl_ = nullptr;
    State state_ = State::Clear;
    Encryption agreed_ = Encryption::NotSupported;
    Bytes pending_;  // handshake packets not yet whole, or the login packet so far
    std::uint8_t packetNumber_ = 1;
    std::string fault_;
};

}  // namespace tds
