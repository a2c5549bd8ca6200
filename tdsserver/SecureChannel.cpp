/*
 * Carries TDS's TLS between the socket and the connection. negotiate() records the PRELOGIN
 * answer, and start() then builds an accepting SSL object over two memory BIOs. fromWire() routes
 * incoming bytes by state: during the handshake it buffers whole PRELOGIN packets, feeds their
 * payloads to OpenSSL and wraps each outgoing flight back into PRELOGIN packets. After that the
 * state is either LoginPacket, where one packet is decrypted and TLS is then dropped, or
 * Encrypted, where every record is decrypted and toWire() encrypts everything sent. Every failure
 * goes through fail(), which keeps the first reason and leaves the channel Broken.
 */
#include "tdsserver/SecureChannel.h"

#include "tdsserver/Packet.h"
#include "tdsserver/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>

namespace tds {

namespace {

// Handshake flights go out in packets of the size every client takes before login.
constexpr std::size_t kFlightPacketSize = kDefaultPacketSize;
// The largest plaintext a single TLS record can carry; each SSL_read or SSL_write call here moves
// at most this much.
constexpr std::size_t kRecordChunk = 16384;

// The big-endian length field at bytes 2 and 3 of a packet header, so bytes 0x10 0x00 give 4096;
// the caller must make sure at least four bytes are there.
std::size_t packetLength(const Bytes& bytes)
{
    return std::size_t(bytes[2]) << 8 | bytes[3];
}

// Appends everything the memory BIO holds.
void moveAll(BIO* bio, Bytes& out)
{
    // Repeats while the BIO reports pending bytes. The buffer grows by that amount and is then cut
    // back to what was actually read, and a failed read ends the loop so it cannot spin.
    while (const std::size_t n = BIO_ctrl_pending(bio)) {
        const std::size_t at = out.size();
        out.resize(at + n);
        const int read = BIO_read(bio, out.data() + at, int(std::min<std::size_t>(n, INT_MAX)));
        out.resize(at + std::size_t(std::max(read, 0)));
        if (read <= 0)
            return;
    }
}

}  // namespace

// With no certificate or no option the answer is NotSupported. On and Required both get On. Off
// stays Off, which still runs TLS for the login's first packet.
Encryption answerEncryption(std::optional<Encryption> requested, bool haveCertificate)
{
    if (!haveCertificate || !requested)
        return Encryption::NotSupported;
    switch (*requested) {
    case Encryption::Off:
        return Encryption::Off;
    case Encryption::On:
    case Encryption::Required:
        return Encryption::On;
    case Encryption::NotSupported:
        break;
    }
    return Encryption::NotSupported;
}

SecureChannel::SecureChannel(std::shared_ptr<TlsContext> context) : context_(std::move(context)) {}

SecureChannel::~SecureChannel()
{
    SSL_free(ssl_);
}

Encryption SecureChannel::negotiate(std::optional<Encryption> requested)
{
    // Whether a context exists stands for whether a certificate is held.
    agreed_ = answerEncryption(requested, context_ != nullptr);
    return agreed_;
}

void SecureChannel::start()
{
    // Does nothing unless the channel is clear, has no SSL object yet and agreed on Off or On, so
    // a second call, or a call after NotSupported, leaves the state unchanged.
    if (state_ != State::Clear || ssl_ || (agreed_ != Encryption::Off && agreed_ != Encryption::On))
        return;
    // Empties OpenSSL's error queue so that only errors raised by the calls below remain on it.
    ERR_clear_error();
    ssl_ = SSL_new(context_->native());
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (!ssl_ || !in || !out) {
        BIO_free(in);
        BIO_free(out);
        fail("TLS: " + takeTlsErrors());
        return;
    }
    // From here ssl_ owns both BIOs and SSL_free releases them. The accept state makes this side
    // the TLS server.
    SSL_set_bio(ssl_, in, out);
    SSL_set_accept_state(ssl_);
    state_ = State::Handshake;
}

// Always returns false, so callers can write "return fail(...)"; a later reason never replaces the
// first.
bool SecureChannel::fail(const std::string& why)
{
    if (fault_.empty())
        fault_ = why;
    state_ = State::Broken;
    return false;
}

void SecureChannel::wrapFlight(const Bytes& flight, Bytes& wire)
{
    // Payload per packet. For example, with a packet size of 4096 and an 8-byte header a 5000-byte
    // flight becomes packets of 4088 and 912 bytes, and only the second carries end-of-message.
    const std::size_t room = kFlightPacketSize - kPacketHeaderSize;
    for (std::size_t at = 0; at < flight.size(); at += room) {
        const std::size_t n = std::min(room, flight.size() - at);
        const bool last = at + n == flight.size();
        ByteWriter w(wire);
        w.u8(std::uint8_t(PacketType::Prelogin));
        w.u8(last ? kStatusEndOfMessage : 0);
        w.u16be(std::uint16_t(n + kPacketHeaderSize));
        w.u16be(0);
        // The packet number is a uint8_t, so it wraps after 255 and runs on across flights.
        w.u8(packetNumber_++);
        w.u8(0);
        w.bytes(flight.data() + at, n);
    }
}

bool SecureChannel::fromWire(const std::uint8_t* data, std::size_t n, Bytes& plain, Bytes& wire)
{
    // Clear bytes pass straight through. Handshake bytes wait in pending_ until whole packets
    // exist. In the two TLS states the raw bytes go directly into the read BIO.
    switch (state_) {
    case State::Clear:
        plain.insert(plain.end(), data, data + n);
        return true;
    case State::Handshake:
        pending_.insert(pending_.end(), data, data + n);
        return handshake(plain, wire);
    case State::LoginPacket:
        BIO_write(SSL_get_rbio(ssl_), data, int(n));
        return loginPacket(plain);
    case State::Encrypted:
        BIO_write(SSL_get_rbio(ssl_), data, int(n));
        return readRecords(plain, wire);
    case State::Broken:
        return false;
    }
    return false;
}

// Handshake records arrive as the payloads of PRELOGIN packets; the answers leave the same way.
bool SecureChannel::handshake(Bytes& plain, Bytes& wire)
{
    std::size_t used = 0;
    // used counts the bytes of whole packets already consumed; they are erased in one step once
    // the loop ends.
    while (pending_.size() - used >= kPacketHeaderSize) {
        const Bytes header(pending_.begin() + std::ptrdiff_t(used),
                           pending_.begin() + std::ptrdiff_t(used + kPacketHeaderSize));
        const std::size_t length = packetLength(header);
        if (header[0] != std::uint8_t(PacketType::Prelogin))
            return fail("expected the TLS handshake in a prelogin packet");
        if (length < kPacketHeaderSize || length > kMaxPacketSize)
            return fail("bad packet length in the TLS handshake");
        // A packet that is not yet whole waits for more bytes; its header is read again on the
        // next call.
        if (pending_.size() - used < length)
            break;
        BIO_write(SSL_get_rbio(ssl_), pending_.data() + used + kPacketHeaderSize,
                  int(length - kPacketHeaderSize));
        used += length;
        ERR_clear_error();
        // Each packet's payload drives one handshake step. Whatever OpenSSL wrote, alerts
        // included, is sent before the result is checked.
        const int done = SSL_do_handshake(ssl_);
        Bytes flight;
        moveAll(SSL_get_wbio(ssl_), flight);
        wrapFlight(flight, wire);
        if (done == 1) {
            // The rest of the stream is TLS records, no longer in packets.
            Bytes rest(pending_.begin() + std::ptrdiff_t(used), pending_.end());
            pending_.clear();
            state_ = agreed_ == Encryption::Off ? State::LoginPacket : State::Encrypted;
            return rest.empty() || fromWire(rest.data(), rest.size(), plain, wire);
        }
        // WANT_READ only means the handshake needs further packets; any other result ends the
        // connection.
        if (SSL_get_error(ssl_, done) != SSL_ERROR_WANT_READ)
            return fail("TLS handshake failed: " + takeTlsErrors());
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
    return true;
}

// Encryption off: the login's first packet comes over TLS, then the stream is clear again.
// Records are read one at a time, so nothing clear that follows is taken for one.
bool SecureChannel::loginPacket(Bytes& plain)
{
    // Whole once the buffer holds a header and at least the length that header declares.
    const auto whole = [&] {
        return pending_.size() >= kPacketHeaderSize && pending_.size() >= packetLength(pending_);
    };
    while (!whole()) {
        const std::size_t at = pending_.size();
        pending_.resize(at + kRecordChunk);
        ERR_clear_error();
        // SSL_read yields the plaintext of the records already in the read BIO, here up to one
        // chunk per call.
        const int n = SSL_read(ssl_, pending_.data() + at, int(kRecordChunk));
        pending_.resize(at + std::size_t(std::max(n, 0)));
        if (n <= 0) {
            if (SSL_get_error(ssl_, n) == SSL_ERROR_WANT_READ)
                return true;
            return fail("TLS record refused: " + takeTlsErrors());
        }
        // Refuses a declared length shorter than a header rather than handing such a packet on.
        if (pending_.size() >= kPacketHeaderSize && packetLength(pending_) < kPacketHeaderSize)
            return fail("bad packet length in the encrypted login");
    }
    plain.insert(plain.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // What remains in the read BIO was never decrypted and is the clear traffic that followed the
    // login packet.
    moveAll(SSL_get_rbio(ssl_), plain);  // what followed the packet was sent in clear
    SSL_free(ssl_);
    ssl_ = nullptr;
    // From here fromWire and toWire pass bytes through unchanged, and encrypting() stays false.
    state_ = State::Clear;
    return true;
}

bool SecureChannel::readRecords(Bytes& plain, Bytes& wire)
{
    // Decrypts every record already received into plain, then flushes anything the session wrote
    // while reading. WANT_READ means the input is used up, and ZERO_RETURN is the client's
    // close_notify.
    for (;;) {
        const std::size_t at = plain.size();
        plain.resize(at + kRecordChunk);
        ERR_clear_error();
        const int n = SSL_read(ssl_, plain.data() + at, int(kRecordChunk));
        plain.resize(at + std::size_t(std::max(n, 0)));
        if (n > 0)
            continue;
        moveAll(SSL_get_wbio(ssl_), wire);
        switch (SSL_get_error(ssl_, n)) {
        case SSL_ERROR_WANT_READ:
            return true;
        case SSL_ERROR_ZERO_RETURN:
            return fail("the client closed its TLS session");
        default:
            return fail("TLS record refused: " + takeTlsErrors());
        }
    }
}

bool SecureChannel::toWire(const Bytes& plain, Bytes& wire)
{
    if (state_ == State::Broken)
        return false;
    // In the Clear, Handshake and LoginPacket states outgoing bytes are not encrypted.
    if (state_ != State::Encrypted) {
        wire.insert(wire.end(), plain.begin(), plain.end());
        return true;
    }
    for (std::size_t at = 0; at < plain.size(); at += kRecordChunk) {
        const std::size_t n = std::min(kRecordChunk, plain.size() - at);
        ERR_clear_error();
        // Each chunk must be taken whole; any shorter result counts as a failure.
        if (SSL_write(ssl_, plain.data() + at, int(n)) != int(n))
            return fail("TLS write failed: " + takeTlsErrors());
        moveAll(SSL_get_wbio(ssl_), wire);
    }
    return true;
}

}  // namespace tds
