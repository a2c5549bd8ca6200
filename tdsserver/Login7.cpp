#include "tdsserver/Login7.h"

#include "tdsserver/Text.h"

namespace tds {

namespace {

// Size of the fixed header; the offset table starts right after it, at byte 36.
constexpr std::size_t kFixedSize = 36;
// The offset table up to the attach-file entry (TDS 7.1); 7.2 adds more behind it.
constexpr std::size_t kTableEnd71 = 86;
constexpr std::uint8_t kIntegratedSecurity = 0x80;  // OptionFlags2

struct Field {
    std::size_t offset;
    std::size_t characters;
};

Field fieldAt(const Bytes& record, std::size_t tablePos)
{
    // Reads one 4-byte entry without a bounds check of its own; parseLogin7's minimum length of 86
    // covers every entry it reads, the last ending at byte 72.
    ByteReader r(record.data() + tablePos, 4);
    Field f;
    f.offset = r.u16le();
    f.characters = r.u16le();
    return f;
}

std::string textField(const Bytes& record, std::size_t tablePos)
{
    const Field f = fieldAt(record, tablePos);
    const std::size_t bytes = f.characters * 2;
    // The offset is checked first so that size - offset cannot wrap; e.g. offset 94 with 5
    // characters needs 10 bytes, so the record must be at least 104 long.
    if (f.offset > record.size() || bytes > record.size() - f.offset)
        throw WireError("login field outside the record");
    return utf8FromUcs2(record.data() + f.offset, bytes);
}

}  // namespace

std::uint32_t negotiatedVersion(std::uint32_t clientVersion)
{
    // Only the top byte counts: 0x74000004 gives 0x74 and kTds74, any later major also gets
    // kTds74, and 0x70 gives 0.
    const std::uint8_t major = std::uint8_t(clientVersion >> 24);
    if (major < 0x71)
        return 0;
    if (major == 0x71)
        return kTds71;
    if (major == 0x72)
        return kTds72;
    if (major == 0x73)
        return kTds73;
    return kTds74;
}

Bytes deobfuscatePassword(const Bytes& wire)
{
    Bytes out(wire);
    for (std::uint8_t& b : out) {
        b ^= 0xA5;
        b = std::uint8_t((b << 4) | (b >> 4));
    }
    return out;
}

Bytes obfuscatePassword(const Bytes& ucs2)
{
    Bytes out(ucs2);
    for (std::uint8_t& b : out)
        b = std::uint8_t(((b << 4) | (b >> 4)) ^ 0xA5);
    return out;
}

Login7 parseLogin7(const Bytes& payload)
{
    ByteReader r(payload);
    const std::uint32_t length = r.u32le();
    if (length > payload.size() || length < kTableEnd71)
        throw WireError("login record length does not match the message");
    // Fields are resolved against this copy cut to the declared length, so an entry pointing past
    // it is rejected even when the payload runs longer.
    const Bytes record(payload.begin(), payload.begin() + std::ptrdiff_t(length));
    Login7 login;
    login.tdsVersion = r.u32le();
    login.packetSize = r.u32le();
    r.skip(4);  // client program version
    login.clientPid = r.u32le();
    r.skip(4);  // connection id
    r.skip(1);  // option flags 1
    login.integratedSecurity = (r.u8() & kIntegratedSecurity) != 0;
    static_assert(kFixedSize == 36);
    login.hostName = textField(record, 36);
    login.userName = textField(record, 40);
    {
        const Field f = fieldAt(record, 44);
        const std::size_t bytes = f.characters * 2;
        if (f.offset > record.size() || bytes > record.size() - f.offset)
            throw WireError("login field outside the record");
        const Bytes wire(record.begin() + std::ptrdiff_t(f.offset),
                         record.begin() + std::ptrdiff_t(f.offset + bytes));
        const Bytes clear = deobfuscatePassword(wire);
        login.password = utf8FromUcs2(clear.data(), clear.size());
    }
    login.appName = textField(record, 48);
    login.serverName = textField(record, 52);
    login.libraryName = textField(record, 60);
    login.language = textField(record, 64);
    login.database = textField(record, 68);
    return login;
}

}  // namespace tds
