/*
 * Decodes request payloads that follow the login: SQL batches, RPC calls with their parameters,
 * and transaction manager requests. Each first passes skipAllHeaders, which for TDS 7.2 and later
 * reads the ALL_HEADERS block and returns any transaction descriptor. The other helpers serve
 * callers that rewrite calls: executeSqlCall builds an sp_executesql call, procedureKey lowercases
 * names for comparison, and declaredType writes a column type as a declaration.
 */
#include "tdsserver/Requests.h"

#include "tdsserver/Text.h"

#include <algorithm>

namespace tds {

namespace {

constexpr std::uint16_t kQueryNotificationsHeader = 1;
constexpr std::uint16_t kTransactionDescriptorHeader = 2;
constexpr std::uint16_t kTraceActivityHeader = 3;
// Its length, type, descriptor and count of outstanding requests.
constexpr std::uint32_t kTransactionDescriptorLength = 18;
constexpr std::uint16_t kProcedureById = 0xFFFF;
constexpr std::uint8_t kByReference = 0x01;
constexpr std::size_t kMaxParameters = 2100;

// Maps the id sent in place of a name when the name length is 0xFFFF; an id outside 1 to 15 raises
// a WireError.
const char* wellKnownProcedure(std::uint16_t id)
{
    switch (id) {
    case 1:
        return "sp_cursor";
    case 2:
        return "sp_cursoropen";
    case 3:
        return "sp_cursorprepare";
    case 4:
        return "sp_cursorexecute";
    case 5:
        return "sp_cursorprepexec";
    case 6:
        return "sp_cursorunprepare";
    case 7:
        return "sp_cursorfetch";
    case 8:
        return "sp_cursoroption";
    case 9:
        return "sp_cursorclose";
    case 10:
        return "sp_executesql";
    case 11:
        return "sp_prepare";
    case 12:
        return "sp_execute";
    case 13:
        return "sp_prepexec";
    case 14:
        return "sp_prepexecrpc";
    case 15:
        return "sp_unprepare";
    default:
        throw WireError("unknown procedure id");
    }
}

std::string ucs2Text(ByteReader& r, std::size_t characters)
{
    return utf8FromUcs2(r.view(characters * 2), characters * 2);
}

bool isCallSeparator(std::uint8_t b, std::uint32_t tdsVersion)
{
    // From TDS 7.2 on, calls are separated by 0xFF or 0xFE; before that, by 0x80.
    return tdsVersion >= 0x72000000 ? (b == 0xFF || b == 0xFE) : b == 0x80;
}

RpcCall readCall(ByteReader& r, std::uint32_t tdsVersion)
{
    RpcCall call;
    const std::uint16_t nameLength = r.u16le();
    // The name length counts UCS-2 characters, so 5 means 10 bytes.
    call.procedure
        = nameLength == kProcedureById ? wellKnownProcedure(r.u16le()) : ucs2Text(r, nameLength);
    call.options = r.u16le();
    // Parameters run until the end of the payload or the next separator byte, with at most 2100
    // per call.
    while (!r.atEnd() && !isCallSeparator(r.peek(), tdsVersion)) {
        if (call.parameters.size() >= kMaxParameters)
            throw WireError("too many parameters");
        RpcParameter p;
        // Each parameter is a name-length byte with its UCS-2 name, then a status byte whose bit
        // 0x01 marks output, then type info and value.
        p.name = ucs2Text(r, r.u8());
        p.output = (r.u8() & kByReference) != 0;
        p.type = readTypeInfo(r, tdsVersion);
        p.value = readValue(r, p.type);
        call.parameters.push_back(std::move(p));
    }
    return call;
}

}  // namespace

std::uint64_t skipAllHeaders(ByteReader& r, std::uint32_t tdsVersion)
{
    if (tdsVersion < 0x72000000)
        return 0;
    const std::uint32_t total = r.u32le();
    // The total counts its own 4 bytes, so 22 means 18 bytes of headers follow; a total below 4 is
    // rejected before the subtraction.
    if (total < 4 || total - 4 > r.remaining())
        throw WireError("headers longer than the message");
    ByteReader headers(r.view(total - 4), total - 4);
    std::uint64_t transaction = 0;
    while (!headers.atEnd()) {
        const std::uint32_t length = headers.u32le();
        // Each header's length covers its 4-byte length and 2-byte type, which makes 6 the
        // minimum; the length field has already been read, hence the comparison with length - 4.
        if (length < 6 || length - 4 > headers.remaining())
            throw WireError("bad header length");
        const std::uint16_t type = headers.u16le();
        ByteReader data(headers.view(length - 6), length - 6);
        if (type == kTransactionDescriptorHeader) {
            if (length != kTransactionDescriptorLength)
                throw WireError("bad transaction descriptor header");
            // 18 = 4 for the length + 2 for the type + 8 for the descriptor + 4 for the request
            // count; only the 8-byte descriptor is kept.
            transaction = data.u64le();
        } else if (type != kQueryNotificationsHeader && type != kTraceActivityHeader) {
            throw WireError("unknown header type");
        }
    }
    return transaction;
}

TransactionManagerRequest parseTransactionManager(const Bytes& payload, std::uint32_t tdsVersion)
{
    ByteReader r(payload);
    skipAllHeaders(r, tdsVersion);
    TransactionManagerRequest request;
    request.type = r.u16le();
    // For request types other than begin, commit and rollback, nothing more is read.
    switch (TransactionRequest(request.type)) {
    case TransactionRequest::Begin:
        r.u8();               // isolation level: the engine has its own
        r.skip(r.u8() * 2u);  // name
        break;
    case TransactionRequest::Commit:
    case TransactionRequest::Rollback:
        r.skip(r.u8() * 2u);  // name
        // The flags byte is optional; its bit 0x01 sets beginAnother.
        if (!r.atEnd())
            request.beginAnother = (r.u8() & 0x01) != 0;
        break;
    }
    return request;
}

std::vector<RpcCall> parseRpc(const Bytes& payload, std::uint32_t tdsVersion)
{
    ByteReader r(payload);
    skipAllHeaders(r, tdsVersion);
    std::vector<RpcCall> calls;
    // The first call is read without condition. After each call one separator byte is consumed,
    // and a trailing separator at the very end is accepted.
    calls.push_back(readCall(r, tdsVersion));
    while (!r.atEnd()) {
        r.u8();  // the separator
        if (r.atEnd())
            break;
        calls.push_back(readCall(r, tdsVersion));
    }
    return calls;
}

RpcCall executeSqlCall(const sqlengine::Value& text, const sqlengine::Value& declarations,
                       const RpcCall& call, std::size_t firstValue)
{
    const auto textParameter = [](const sqlengine::Value& value) {
        RpcParameter p;
        p.type.kind = Kind::NVarChar;
        p.type.length = 0xFFFF;  // max
        p.value = value;
        return p;
    };
    RpcCall run;
    run.procedure = "sp_executesql";
    // The text always goes first. Declarations are added only when not null, then the caller's
    // values from firstValue on, e.g. sp_execute's values from index 1.
    run.parameters.push_back(textParameter(text));
    if (!sqlengine::isNull(declarations))
        run.parameters.push_back(textParameter(declarations));
    for (std::size_t i = firstValue; i < call.parameters.size(); ++i)
        run.parameters.push_back(call.parameters[i]);
    return run;
}

std::string procedureKey(const std::string& name)
{
    std::string key = name;
    // Bytes go through unsigned char because tolower on a negative char is undefined; only
    // single-byte case mapping applies.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return key;
}

std::string declaredType(const ColumnType& t)
{
    const auto sized = [&](const char* name, std::uint32_t length) {
        // 0xFFFF declares max; other lengths are floored at 1, so 0 gives char(1) and 50 gives
        // char(50).
        if (length == 0xFFFF)
            return std::string(name) + "(max)";
        return std::string(name) + "(" + std::to_string(std::max<std::uint32_t>(length, 1)) + ")";
    };
    switch (t.kind) {
    case Kind::Bit:
        return "bit";
    case Kind::TinyInt:
        return "tinyint";
    case Kind::SmallInt:
        return "smallint";
    case Kind::Int:
        return "int";
    case Kind::BigInt:
        return "bigint";
    case Kind::Decimal:
    case Kind::Numeric:
        return "decimal(" + std::to_string(t.precision) + "," + std::to_string(t.scale) + ")";
    case Kind::Money:
        return "money";
    case Kind::SmallMoney:
        return "smallmoney";
    case Kind::Float:
        return "float";
    case Kind::Real:
        return "real";
    case Kind::DateTime:
        return "datetime";
    case Kind::SmallDateTime:
        return "smalldatetime";
    case Kind::Char:
        return sized("char", t.length);
    case Kind::VarChar:
        return sized("varchar", t.length);
    case Kind::NChar:
        return sized("nchar", t.length);
    case Kind::NVarChar:
        return sized("nvarchar", t.length);
    case Kind::Binary:
        return sized("binary", t.length);
    case Kind::VarBinary:
        return sized("varbinary", t.length);
    case Kind::Text:
        return "text";
    case Kind::NText:
        return "ntext";
    case Kind::Image:
        return "image";
    case Kind::Date:
        return "date";
    case Kind::DateTime2:
        return "datetime2";
    case Kind::UniqueIdentifier:
        return "uniqueidentifier";
    // A type the engine does not declare travels as its text.
    case Kind::Time:
        return "varchar(16)";
    }
    // Kinds not listed in the switch are declared as sql_variant.
    return "sql_variant";
}

SqlBatch parseSqlBatch(const Bytes& payload, std::uint32_t tdsVersion)
{
    ByteReader r(payload);
    SqlBatch batch;
    batch.transaction = skipAllHeaders(r, tdsVersion);
    const std::size_t size = r.remaining();
    // UCS-2 text needs an even byte count, so 7 bytes are rejected.
    if (size % 2)
        throw WireError("batch text of odd length");
    batch.text = utf8FromUcs2(r.view(size), size);
    return batch;
}

}  // namespace tds
