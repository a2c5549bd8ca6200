#pragma once
// TDS packets: an 8-byte header (type, status, big-endian length with the header, channel,
// packet number, window) and a payload. A message is one or more packets of one type, the
// last marked end-of-message. Packets and messages are bounded before anything is kept.
#include "tdsserver/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tds {

enum class PacketType : std::uint8_t {
    SqlBatch = 1,
    Rpc = 3,
    Reply = 4,
    Attention = 6,
    BulkLoad = 7,
    TransactionManager = 14,
    Login7 = 16,
    Sspi = 17,
    Prelogin = 18,
};

constexpr std::size_t kPacketHeaderSize = 8;
constexpr std::uint8_t kStatusEndOfMessage = 0x01;
constexpr std::uint8_t kStatusIgnore = 0x02;
constexpr std::uint8_t kStatusResetConnection = 0x08;
constexpr std::size_t kMinPacketSize = 512;
constexpr std::size_t kMaxPacketSize = 32767;
constexpr std::size_t kDefaultPacketSize = 4096;

struct Message {
    PacketType type = PacketType::SqlBatch;
    std::uint8_t status = 0;  // of the first packet (reset-connection flags)
    bool ignored = false;     // the client gave up on it (status IGNORE)
    Bytes payload;
};

enum class Parse { Complete, Incomplete, Bad };

// Collects packets from a byte stream into messages. Bad input leaves the assembler bad
// for good: the connection is to be closed.
class MessageAssembler {
public:
    explicit MessageAssembler(std::size_t maxMessageSize);

    // The largest packet accepted from now on (the negotiated packet size).
    void setPacketLimit(std::size_t limit) { packetLimit_ = limit; }

    // Takes the bytes, keeping what does not yet form a whole packet.
    void feed(const std::uint8_t* data, std::size_t n);
    // Complete: *out holds the next message; Incomplete: more bytes needed; Bad: broken stream.
    Parse next(Message* out);
    // Why the stream went bad, for the log.
    const char* fault() const { return fault_; }
    // An attention packet waiting in the bytes not yet taken (read while a batch runs).
    bool attentionPending() const;

private:
    Parse bad(const char* why);

    std::size_t maxMessage_;
    std::size_t packetLimit_ = kMaxPacketSize + 1;
    Bytes buffer_;
    std::size_t consumed_ = 0;
    std::optional<Message> partial_;
    const char* fault_ = nullptr;
};

// Splits a reply into packets of at most packetSize bytes.
class PacketWriter {
public:
    explicit PacketWriter(std::size_t packetSize = kDefaultPacketSize) : packetSize_(packetSize) {}
    void setPacketSize(std::size_t size) { packetSize_ = size; }
    std::size_t packetSize() const { return packetSize_; }

    // The buffer tokens are written into.
    Bytes& body() { return body_; }
    // Moves every full packet of the body into out (not the last, which may grow).
    void takeFullPackets(PacketType type, Bytes& out);
    // Moves the rest of the body into out, the last packet marked end-of-message.
    void finish(PacketType type, Bytes& out);

private:
    void emit(PacketType type, std::size_t n, bool last, Bytes& out);

    std::size_t packetSize_;
    Bytes body_;
    std::size_t start_ = 0;
    std::uint8_t packetNumber_ = 1;
};

}  // namespace tds
