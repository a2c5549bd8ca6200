#include "ClientBytes.h"

#include "tdsserver/Text.h"
#include "tdsserver/Types.h"

namespace tdstest {

using namespace tds;

Bytes frame(PacketType type, const Bytes& payload, std::size_t packetSize)
{
    PacketWriter writer(packetSize);
    writer.body() = payload;
    Bytes out;
    writer.finish(type, out);
    return out;
}

Bytes preloginRequest()
{
    // version, encryption off, instance "", thread id, mars off
    Bytes out;
    ByteWriter w(out);
    const std::vector<std::pair<std::uint8_t, Bytes>> options
        = {{0, {9, 0, 0, 0, 0, 0}}, {1, {0}}, {2, {0}}, {3, {1, 2, 3, 4}}, {4, {0}}};
    std::size_t offset = options.size() * 5 + 1;
    for (const auto& [token, value] : options) {
        w.u8(token);
        w.u16be(std::uint16_t(offset));
        w.u16be(std::uint16_t(value.size()));
        offset += value.size();
    }
    w.u8(0xFF);
    for (const auto& option : options)
        w.bytes(option.second);
    return out;
}

Bytes login7Payload(const LoginFields& f)
{
    const std::vector<Bytes> texts = {ucs2FromUtf8("testhost"),
                                      ucs2FromUtf8(f.user),
                                      obfuscatePassword(ucs2FromUtf8(f.password)),
                                      ucs2FromUtf8("tests"),
                                      ucs2FromUtf8("server"),
                                      Bytes {},
                                      ucs2FromUtf8("testlib"),
                                      ucs2FromUtf8(""),
                                      ucs2FromUtf8(f.database)};
    const std::size_t headerSize = 94;
    Bytes out;
    ByteWriter w(out);
    w.u32le(0);  // length, patched below
    w.u32le(f.version);
    w.u32le(f.packetSize);
    w.u32le(7);     // client program version
    w.u32le(1234);  // pid
    w.u32le(0);     // connection id
    w.u8(0xE0);
    w.u8(0x03);
    w.u8(0);
    w.u8(0);
    w.u32le(0);       // time zone
    w.u32le(0x0804);  // lcid
    std::size_t offset = headerSize;
    for (const Bytes& t : texts) {
        w.u16le(std::uint16_t(offset));
        w.u16le(std::uint16_t(t.size() / 2));
        offset += t.size();
    }
    for (int i = 0; i < 6; ++i)
        w.u8(std::uint8_t(i));     // client id
    for (int i = 0; i < 3; ++i) {  // SSPI, attach file, change password: empty
        w.u16le(std::uint16_t(offset));
        w.u16le(0);
    }
    w.u32le(0);  // long SSPI
    for (const Bytes& t : texts)
        w.bytes(t);
    const std::uint32_t length = std::uint32_t(out.size());
    out[0] = std::uint8_t(length);
    out[1] = std::uint8_t(length >> 8);
    return out;
}

namespace {

void allHeaders(ByteWriter& w, std::uint32_t version)
{
    if (version < 0x72000000)
        return;
    w.u32le(22);
    w.u32le(18);
    w.u16le(2);
    w.u64le(0);
    w.u32le(1);
}

}  // namespace

Bytes sqlBatchPayload(const std::string& text, std::uint32_t version)
{
    Bytes out;
    ByteWriter w(out);
    allHeaders(w, version);
    w.bytes(ucs2FromUtf8(text));
    return out;
}

Bytes transactionPayload(tds::TransactionRequest request)
{
    Bytes out;
    ByteWriter w(out);
    allHeaders(w, tds::kTds74);
    w.u16le(std::uint16_t(request));
    if (request == tds::TransactionRequest::Begin)
        w.u8(0);  // isolation level unchanged
    w.u8(0);      // no name
    if (request != tds::TransactionRequest::Begin)
        w.u8(0);  // no new transaction after it
    return out;
}

Bytes rpcPayload(std::uint16_t procedureId, const std::string& name,
                 const std::vector<RpcArgument>& arguments, std::uint16_t options)
{
    Bytes out;
    ByteWriter w(out);
    allHeaders(w, tds::kTds74);
    if (procedureId != 0) {
        w.u16le(0xFFFF);
        w.u16le(procedureId);
    } else {
        const Bytes text = ucs2FromUtf8(name);
        w.u16le(std::uint16_t(text.size() / 2));
        w.bytes(text);
    }
    w.u16le(options);
    for (const RpcArgument& a : arguments) {
        const Bytes text = ucs2FromUtf8(a.name);
        w.u8(std::uint8_t(text.size() / 2));
        w.bytes(text);
        w.u8(a.output ? 1 : 0);
        ColumnType type;
        if (a.type) {
            type = *a.type;
        } else if (std::holds_alternative<std::string>(a.value)) {
            type.kind = Kind::NVarChar;
            type.length = 4000;
        }
        writeTypeInfo(w, type, tds::kTds74);
        writeValue(w, type, a.value);
    }
    return out;
}

namespace {

std::string bVarChar(ByteReader& r)
{
    const std::size_t n = r.u8();
    return utf8FromUcs2(r.view(n * 2), n * 2);
}

std::string usVarChar(ByteReader& r)
{
    const std::size_t n = r.u16le();
    return utf8FromUcs2(r.view(n * 2), n * 2);
}

sqlengine::Value rowValue(ByteReader& r, const Column& c)
{
    if (!isLargeType(c.type.kind))
        return readValue(r, c.type);
    const std::uint8_t pointer = r.u8();
    if (pointer == 0)
        return std::monostate {};
    r.skip(pointer + 8);
    return readValue(r, c.type);
}

void readTokens(const Bytes& payload, std::uint32_t version, std::vector<Column>& columns,
                std::vector<Token>& out)
{
    ByteReader r(payload);
    const bool wide = version >= 0x72000000;
    while (!r.atEnd()) {
        Token t;
        t.type = r.u8();
        switch (t.type) {
        case 0xAD: {
            const std::size_t n = r.u16le();
            ByteReader body(r.view(n), n);
            body.u8();
            t.version = body.u32be();
            t.text = bVarChar(body);
            break;
        }
        case 0xE3: {
            const std::size_t n = r.u16le();
            ByteReader body(r.view(n), n);
            t.envType = body.u8();
            if (t.envType == 7 || t.envType >= 8) {
                t.newBytes = body.take(body.u8());
                t.oldBytes = body.take(body.u8());
            } else {
                t.newValue = bVarChar(body);
                t.oldValue = bVarChar(body);
            }
            break;
        }
        case 0xAA:
        case 0xAB: {
            const std::size_t n = r.u16le();
            ByteReader body(r.view(n), n);
            t.number = std::int32_t(body.u32le());
            body.u8();
            t.severity = body.u8();
            t.text = usVarChar(body);
            bVarChar(body);
            bVarChar(body);
            wide ? body.u32le() : body.u16le();
            break;
        }
        case 0x81: {
            const std::size_t n = r.u16le();
            if (n == 0xFFFF) {  // no metadata: the columns stay as they were
                t.columns = columns;
                break;
            }
            columns.assign(n, {});
            for (Column& c : columns) {
                wide ? r.u32le() : r.u16le();
                const std::uint16_t flags = r.u16le();
                c.nullable = (flags & 1) != 0;
                c.hidden = (flags & 0x2000) != 0;
                c.type = readTypeInfo(r, version);
                if (isLargeType(c.type.kind)) {
                    if (wide) {
                        for (int parts = r.u8(); parts > 0; --parts)
                            usVarChar(r);
                    } else {
                        usVarChar(r);
                    }
                }
                c.name = bVarChar(r);
            }
            t.columns = columns;
            break;
        }
        case 0xD1:
            for (const Column& c : columns)
                t.values.push_back(rowValue(r, c));
            break;
        case 0xD2: {
            const Bytes bitmap = r.take((columns.size() + 7) / 8);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const bool null = (bitmap[i / 8] & (1u << (i % 8))) != 0;
                t.values.emplace_back(null ? sqlengine::Value() : rowValue(r, columns[i]));
            }
            break;
        }
        case 0xA4: {
            const std::size_t n = r.u16le();
            ByteReader body(r.view(n), n);
            while (!body.atEnd()) {
                auto& parts = t.tables.emplace_back();
                for (int count = body.u8(); count > 0; --count)
                    parts.push_back(usVarChar(body));
            }
            break;
        }
        case 0xA5: {
            const std::size_t n = r.u16le();
            ByteReader body(r.view(n), n);
            while (!body.atEnd()) {
                Token::ColumnSource c;
                c.column = body.u8();
                c.table = body.u8();
                c.status = body.u8();
                if (c.status & 0x20)
                    c.name = bVarChar(body);
                t.sources.push_back(c);
            }
            break;
        }
        case 0xFD:
        case 0xFE:
        case 0xFF:
            t.status = r.u16le();
            r.u16le();
            t.rows = wide ? r.u64le() : r.u32le();
            break;
        case 0x79:
            t.number = std::int32_t(r.u32le());
            break;
        case 0xAC: {
            r.u16le();  // ordinal
            t.text = bVarChar(r);
            r.u8();  // status
            wide ? r.u32le() : r.u16le();
            r.u16le();  // flags
            Column c;
            c.type = readTypeInfo(r, version);
            t.values.push_back(rowValue(r, c));
            break;
        }
        default:
            throw WireError("unknown token " + std::to_string(t.type));
        }
        out.push_back(std::move(t));
    }
}

}  // namespace

std::vector<Token> readReplies(const Bytes& bytes, std::uint32_t version,
                               std::vector<Column>* columns)
{
    MessageAssembler assembler(64u << 20);
    assembler.feed(bytes.data(), bytes.size());
    std::vector<Token> out;
    std::vector<Column> own;
    Message m;
    while (assembler.next(&m) == Parse::Complete)
        readTokens(m.payload, version, columns ? *columns : own, out);
    return out;
}

std::vector<Token> tokensOf(const std::vector<Token>& tokens, std::uint8_t type)
{
    std::vector<Token> out;
    for (const Token& t : tokens) {
        if (t.type == type)
            out.push_back(t);
    }
    return out;
}

}  // namespace tdstest
