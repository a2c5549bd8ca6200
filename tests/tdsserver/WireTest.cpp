// Packets, PRELOGIN, LOGIN7 and SQL batches read from bytes, the broken ones refused.
#include "ClientBytes.h"
#include "tdsserver/Login7.h"
#include "tdsserver/Packet.h"
#include "tdsserver/Prelogin.h"
#include "tdsserver/Requests.h"
#include "tdsserver/Text.h"

#include <gtest/gtest.h>

using namespace tds;
using namespace tdstest;

namespace {

// Builds an 8-byte packet header: type, status, then the length big-endian in two bytes (40000
// becomes 0x9C, 0x40), then the fixed bytes 0, 0, 1, 0. A status of 1 ends a message and 0 leaves
// it open, as the cases below rely on.
Bytes header(std::uint8_t type, std::uint8_t status, std::size_t length)
{
    return {type, status, std::uint8_t(length >> 8), std::uint8_t(length), 0, 0, 1, 0};
}

// a is taken by value, so the caller's bytes stay as they were and the joined copy is returned.
Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A fresh assembler with a message cap (1024 by default) gets all the bytes at once and is asked
// for a single message.
Parse parseAll(const Bytes& bytes, Message* m, std::size_t cap = 1024)
{
    MessageAssembler a(cap);
    a.feed(bytes.data(), bytes.size());
    return a.next(m);
}

}  // namespace

TEST(TdsPackets, AssemblerAnswersCompleteIncompleteOrBad)
{
    struct Case {
        const char* name;
        Bytes bytes;
        Parse expected;
    };
    // A one-packet message of 10 bytes: the 8-byte header and a 2-byte payload, with status 1.
    const Bytes one = cat(header(1, 1, 10), {'a', 0});
    // Length 7 is shorter than the 8-byte header, and 40000 is above the assembler's packet limit.
    // In the last case the two payloads add up to 1000 + 100 = 1100 bytes, above the 1024 cap that
    // parseAll passes.
    const Case cases[] = {
        {"nothing", {}, Parse::Incomplete},
        {"half a header", {1, 1, 0}, Parse::Incomplete},
        {"header without its payload", header(1, 1, 10), Parse::Incomplete},
        {"whole packet", one, Parse::Complete},
        {"first of two packets", cat(header(1, 0, 10), {'a', 0}), Parse::Incomplete},
        {"two packets", cat(cat(header(1, 0, 10), {'a', 0}), one), Parse::Complete},
        {"length below the header", header(1, 1, 7), Parse::Bad},
        {"length zero", header(1, 1, 0), Parse::Bad},
        {"packet above the limit", header(1, 1, 40000), Parse::Bad},
        {"type changes inside a message",
         cat(cat(header(1, 0, 10), {'a', 0}), cat(header(3, 1, 10), {'a', 0})), Parse::Bad},
        {"message above the cap",
         cat(cat(header(1, 0, 1008), Bytes(1000)), cat(header(1, 1, 108), Bytes(100))), Parse::Bad},
    };
    for (const Case& c : cases) {
        Message m;
        EXPECT_EQ(parseAll(c.bytes, &m), c.expected) << c.name;
    }
}

// A 10000-byte payload framed at 512 bytes must come out as exactly one identical message whether
// it arrives one byte at a time, in 7-byte pieces, in whole packets or in large blocks.
TEST(TdsPackets, MessageIsTheSameHoweverTheBytesAreCut)
{
    Bytes payload(10000);
    // i * 7 is truncated to a byte, so a slice of the payload that is misplaced or dropped shows
    // up as a mismatch.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(i * 7);
    const Bytes wire = frame(PacketType::SqlBatch, payload, 512);
    for (std::size_t chunk : {1u, 7u, 512u, 4096u}) {
        MessageAssembler a(1 << 20);
        // The limit is set to the same 512 used for framing, so every packet is within the limit.
        a.setPacketLimit(512);
        std::vector<Message> got;
        // The last chunk is cut short with min so nothing is read past the end.
        for (std::size_t at = 0; at < wire.size(); at += chunk) {
            a.feed(wire.data() + at, std::min(chunk, wire.size() - at));
            Message m;
            // All complete messages are drained after each feed, so a message that ends in the
            // middle of a chunk is taken once, when it completes.
            while (a.next(&m) == Parse::Complete)
                got.push_back(m);
        }
        ASSERT_EQ(got.size(), 1u) << chunk;
        EXPECT_EQ(got[0].payload, payload);
        EXPECT_EQ(got[0].type, PacketType::SqlBatch);
    }
}

TEST(TdsPackets, WriterKeepsEveryPacketWithinItsSize)
{
    PacketWriter w(512);
    w.body().assign(2000, 0x55);
    Bytes out;
    w.finish(PacketType::Reply, out);
    // The reader's limit of 512 makes the assembler refuse any packet the writer made larger.
    MessageAssembler a(1 << 20);
    a.setPacketLimit(512);
    a.feed(out.data(), out.size());
    Message m;
    ASSERT_EQ(a.next(&m), Parse::Complete);
    EXPECT_EQ(m.payload, Bytes(2000, 0x55));
    // Four full packets would be 2016 bytes of payload; 2000 bytes need four packets.
    EXPECT_EQ(out.size(), 2000u + 4 * kPacketHeaderSize);
}

TEST(TdsPackets, AttentionIsSeenBeforeItIsTaken)
{
    MessageAssembler a(1024);
    const Bytes attention = header(6, 1, 8);
    const Bytes bytes = cat(cat(header(1, 1, 10), {'a', 0}), attention);
    // Every byte except the last of the attention packet (type 6, a bare 8-byte header) is fed.
    // The earlier batch message is complete but not yet taken.
    a.feed(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(a.attentionPending());
    // Once its last byte arrives, the attention is reported while the batch is still waiting in
    // the assembler.
    a.feed(bytes.data() + bytes.size() - 1, 1);
    EXPECT_TRUE(a.attentionPending());
}

TEST(TdsPrelogin, ReadsOptionsAndRefusesOffsetsOutside)
{
    const PreloginRequest request = parsePrelogin(preloginRequest());
    EXPECT_EQ(request.encryption, Encryption::Off);
    EXPECT_FALSE(request.mars);
    Bytes outside = preloginRequest();
    outside[2] = 0xFF;  // the first option's offset far beyond the message
    EXPECT_THROW(parsePrelogin(outside), WireError);
    EXPECT_THROW(parsePrelogin({0x00, 0x00}), WireError);  // no terminator
    // A reply written with default options reads back with encryption NotSupported.
    const PreloginRequest reply = parsePrelogin(writePrelogin({}));
    EXPECT_EQ(reply.encryption, Encryption::NotSupported);
}

TEST(TdsLogin7, ReadsFieldsAndClearsThePassword)
{
    LoginFields f;
    f.password = "密码Pa55";
    f.database = "账套001";
    // The password and database are non-ASCII strings. The user, host, version and packet size
    // come from the helper's defaults.
    const Login7 login = parseLogin7(login7Payload(f));
    EXPECT_EQ(login.userName, "sa");
    EXPECT_EQ(login.password, "密码Pa55");
    EXPECT_EQ(login.database, "账套001");
    EXPECT_EQ(login.hostName, "testhost");
    EXPECT_EQ(login.tdsVersion, kTds74);
    EXPECT_EQ(login.packetSize, 4096u);
}

TEST(TdsLogin7, RefusesEveryFieldOutsideTheRecord)
{
    // Entries 36 to 68 are 4-byte offset/length pairs.
    const Bytes good = login7Payload({});
    // Each entry of the offset table in turn points past the record or runs past it.
    for (std::size_t entry = 36; entry <= 68; entry += 4) {
        if (entry == 56)
            continue;  // the extension block, not read
        Bytes bad = good;
        // Sets the offset to 0xFFF0, little-endian, far past the record.
        bad[entry] = 0xF0;
        bad[entry + 1] = 0xFF;
        EXPECT_THROW(parseLogin7(bad), WireError) << "offset at " << entry;
        bad = good;
        // Sets the length to 0x7FFF, which runs past the record from any offset.
        bad[entry + 2] = 0xFF;
        bad[entry + 3] = 0x7F;
        EXPECT_THROW(parseLogin7(bad), WireError) << "length at " << entry;
    }
    Bytes longer = good;
    // The record's length field now claims 0xFFFF bytes, more than the payload holds.
    longer[0] = 0xFF;
    longer[1] = 0xFF;
    EXPECT_THROW(parseLogin7(longer), WireError);
    // Cut to 50 bytes, the record ends inside its own offset table.
    EXPECT_THROW(parseLogin7(Bytes(good.begin(), good.begin() + 50)), WireError);
}

TEST(TdsLogin7, VersionsNegotiateDownToWhatTheServerSpeaks)
{
    // Versions below 7.1 give 0. Versions between the known ones fall to the highest known version
    // not above them, and anything above 7.4 is capped at 7.4.
    EXPECT_EQ(negotiatedVersion(0x70000000), 0u);
    EXPECT_EQ(negotiatedVersion(kTds71), kTds71);
    EXPECT_EQ(negotiatedVersion(0x72090002), kTds72);
    EXPECT_EQ(negotiatedVersion(0x730A0003), kTds73);
    EXPECT_EQ(negotiatedVersion(0x74000004), kTds74);
    EXPECT_EQ(negotiatedVersion(0x75000000), kTds74);
}

TEST(TdsSqlBatch, SkipsHeadersAndReadsUcs2)
{
    // The text includes a character outside the basic plane, so it must survive as a UCS-2
    // surrogate pair.
    const SqlBatch batch = parseSqlBatch(sqlBatchPayload("select N'中文 𠀀'"), kTds74);
    EXPECT_EQ(batch.text, "select N'中文 𠀀'");
    EXPECT_EQ(parseSqlBatch(sqlBatchPayload("select 1", kTds71), kTds71).text, "select 1");
    // The headers' total of 4 covers only itself, and the single byte left cannot be UCS-2 text.
    EXPECT_THROW(parseSqlBatch({4, 0, 0, 0, 's'}, kTds74), WireError) << "odd text";
}

TEST(TdsRequests, HeadersAreCheckedBeforeAnyRequestIsRead)
{
    // A query notification header (a one-letter id, no service, no timeout) and a transaction
    // descriptor (7, one request outstanding), as drivers put them before a request.
    const Bytes notification = {16, 0, 0, 0, 1, 0, 2, 0, 'x', 0, 0, 0, 0, 0, 0, 0};
    // Length 18, type 2, the 8-byte descriptor 7, then an outstanding count of 1, all
    // little-endian.
    const Bytes descriptor = {18, 0, 0, 0, 2, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Prefixes the headers with a 4-byte little-endian total that counts itself. For the
    // notification plus the descriptor this is 16 + 18 + 4 = 38.
    const auto headers = [](const Bytes& inside) {
        const std::size_t total = inside.size() + 4;
        return cat({std::uint8_t(total), std::uint8_t(total >> 8), 0, 0}, inside);
    };
    const Bytes good = headers(cat(notification, descriptor));
    EXPECT_EQ(parseSqlBatch(cat(good, ucs2FromUtf8("select 1")), kTds74).transaction, 7u);

    // Each request without the headers a driver puts before it.
    const Bytes batch = ucs2FromUtf8("select 1");
    const Bytes rpc = [] {
        Bytes b = rpcPayload(10, "", {{std::string("select 1"), false, "", std::nullopt}});
        // Drops the first 22 bytes, the length of a total plus one 18-byte descriptor, so the
        // test's own headers can go in front.
        return Bytes(b.begin() + 22, b.end());
    }();
    const Bytes begin = [] {
        Bytes b = transactionPayload(TransactionRequest::Begin);
        return Bytes(b.begin() + 22, b.end());
    }();
    // The good headers must pass for every request type, so the refusals below come from the
    // headers alone.
    ASSERT_NO_THROW(parseRpc(cat(good, rpc), kTds74));
    ASSERT_NO_THROW(parseTransactionManager(cat(good, begin), kTds74));

    struct Case {
        const char* name;
        Bytes headers;
    };
    // In the last case the total is 20, but it needs 4 bytes for itself plus 18 for the
    // descriptor, which is 22.
    const Case bad[] = {
        {"total beyond the message", {0xFF, 0xFF, 0, 0}},
        {"total below its own size", {2, 0, 0, 0}},
        {"total of 2^32 - 1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"header length cut short", headers({18, 0})},
        {"header beyond the total",
         headers(cat({40, 0, 0, 0}, Bytes(descriptor.begin() + 4, descriptor.end())))},
        {"header shorter than itself", headers({2, 0, 0, 0, 2, 0})},
        {"header of 2^32 - 1", headers({0xFF, 0xFF, 0xFF, 0xFF, 2, 0})},
        {"descriptor cut short", headers({12, 0, 0, 0, 2, 0, 7, 0, 0, 0, 0, 0})},
        {"descriptor too long",
         headers(
             cat({22, 0, 0, 0}, cat(Bytes(descriptor.begin() + 4, descriptor.end()), Bytes(4))))},
        {"unknown header type", headers({6, 0, 0, 0, 9, 0})},
        {"total shorter than its headers", cat({20, 0, 0, 0}, descriptor)},
    };
    // Each broken header set must be refused by all three parsers, since they share the header
    // check.
    for (const Case& c : bad) {
        EXPECT_THROW(parseSqlBatch(cat(c.headers, batch), kTds74), WireError)
            << "batch: " << c.name;
        EXPECT_THROW(parseRpc(cat(c.headers, rpc), kTds74), WireError) << "rpc: " << c.name;
        EXPECT_THROW(parseTransactionManager(cat(c.headers, begin), kTds74), WireError)
            << "transaction: " << c.name;
    }
}
