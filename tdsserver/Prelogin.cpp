/*
 * Reads the client's PRELOGIN option table, made of a token byte with a big-endian offset and
 * length per entry and ended by 0xFF. Each value is checked against the payload, and only
 * encryption, instance and MARS are kept. writePrelogin lays out the server's reply as the same
 * kind of table, followed by the values in entry order.
 */
#include "tdsserver/Prelogin.h"

#include <vector>

namespace tds {

namespace {

enum Option : std::uint8_t {
    kVersion = 0,
    kEncryption = 1,
    kInstance = 2,
    kThreadId = 3,
    kMars = 4,
    kTerminator = 0xFF,
};

// The version the server announces: 11.0 (SQL Server 2012), build 0.
constexpr std::uint8_t kServerVersion[6] = {11, 0, 0, 0, 0, 0};

}  // namespace

PreloginRequest parsePrelogin(const Bytes& payload)
{
    PreloginRequest request;
    ByteReader table(payload);
    for (int options = 0;; ++options) {
        // Caps the loop at 65 entries.
        if (options > 64)
            throw WireError("too many prelogin options");
        const std::uint8_t token = table.u8();
        if (token == kTerminator)
            break;
        const std::size_t offset = table.u16be();
        const std::size_t length = table.u16be();
        if (offset > payload.size() || length > payload.size() - offset)
            throw WireError("prelogin option outside the message");
        ByteReader value(payload.data() + offset, length);
        switch (token) {
        case kEncryption:
            // The low two bits map onto the four Encryption values.
            if (length >= 1)
                request.encryption = Encryption(value.u8() & 0x03);
            break;
        case kInstance: {
            const auto* p = value.view(length);
            std::string name(reinterpret_cast<const char*>(p), length);
            // The name ends at its first NUL, if there is one.
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            request.instance = name;
            break;
        }
        case kMars:
            request.mars = length >= 1 && value.u8() != 0;
            break;
        default:
            break;
        }
    }
    return request;
}

Bytes writePrelogin(const PreloginReply& reply)
{
    struct Entry {
        std::uint8_t token;
        Bytes value;
    };
    const std::vector<Entry> entries = {
        {kVersion, Bytes(std::begin(kServerVersion), std::end(kServerVersion))},
        {kEncryption, {std::uint8_t(reply.encryption)}},
        {kInstance, {std::uint8_t(reply.instanceMatches ? 0 : 1)}},
        {kThreadId, {}},
        {kMars, {0}},
    };
    Bytes out;
    ByteWriter w(out);
    // Five entries of five bytes plus the terminator put the first value at 26. Version then spans
    // 26 to 31, encryption is at 32 and instance at 33; the empty thread id and MARS both start at
    // 34, and the reply totals 35 bytes.
    std::size_t offset = entries.size() * 5 + 1;
    for (const Entry& e : entries) {
        w.u8(e.token);
        w.u16be(std::uint16_t(offset));
        w.u16be(std::uint16_t(e.value.size()));
        offset += e.value.size();
    }
    w.u8(kTerminator);
    for (const Entry& e : entries)
        w.bytes(e.value);
    return out;
}

}  // namespace tds
