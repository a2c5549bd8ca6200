/*
 * TokenWriter appends TDS reply tokens to a caller's buffer through ByteWriter. Variable-length
 * tokens write a zero length, append their body, then patch the length in place. The strings
 * inside are written by bVarChar and usVarChar through their own writers on the same buffer, and
 * the patch counts those bytes too. The version chooses field widths (wide() from 7.2) and,
 * through downLevel and writeValueFor, whether TDS 7.3 types go out as text.
 */
#include "tdsserver/Tokens.h"

#include "tdsserver/Temporal.h"
#include "tdsserver/Text.h"

#include <algorithm>

namespace tds {

namespace {

enum Token : std::uint8_t {
    kReturnStatus = 0x79,
    kColMetadata = 0x81,
    kError = 0xAA,
    kInfo = 0xAB,
    kReturnValue = 0xAC,
    kLoginAck = 0xAD,
    kRow = 0xD1,
    kNbcRow = 0xD2,
    kEnvChange = 0xE3,
};

constexpr std::uint8_t kInterfaceSql = 1;
constexpr std::uint8_t kProgramVersion[4] = {11, 0, 0, 0};
constexpr std::uint16_t kFlagNullable = 0x0001;
constexpr std::uint16_t kFlagUpdatableUnknown = 0x0008;
constexpr std::uint16_t kFlagHidden = 0x2000;
constexpr std::uint16_t kNoMetadata = 0xFFFF;

// A B_VARCHAR or US_VARCHAR holds at most this many UTF-16 units.
std::string clip(const std::string& utf8, std::size_t units)
{
    // Measures by converting: a 300-character ASCII name at units 255 becomes 600 bytes, is cut to
    // 510 and is decoded back to 255 characters.
    Bytes ucs2 = ucs2FromUtf8(utf8);
    if (ucs2.size() <= units * 2)
        return utf8;
    ucs2.resize(units * 2);
    return utf8FromUcs2(ucs2.data(), ucs2.size());
}

}  // namespace

void TokenWriter::bVarChar(const std::string& utf8)
{
    const Bytes ucs2 = ucs2FromUtf8(clip(utf8, 255));
    ByteWriter w(out_);
    // The length byte counts UTF-16 units, not bytes; clip keeps it at 255 or fewer.
    w.u8(std::uint8_t(ucs2.size() / 2));
    w.bytes(ucs2);
}

void TokenWriter::usVarChar(const std::string& utf8)
{
    const Bytes ucs2 = ucs2FromUtf8(clip(utf8, 4000));
    ByteWriter w(out_);
    w.u16le(std::uint16_t(ucs2.size() / 2));
    w.bytes(ucs2);
}

void TokenWriter::loginAck(const std::string& programName)
{
    ByteWriter w(out_);
    w.u8(kLoginAck);
    // Offset of the two-byte length. The patch stores the size of everything after it, so neither
    // the token byte nor the length itself is counted.
    const std::size_t lengthAt = w.size();
    w.u16le(0);
    w.u8(kInterfaceSql);
    w.u32be(version_);
    bVarChar(programName);
    w.bytes(kProgramVersion, sizeof kProgramVersion);
    w.patch16le(lengthAt, std::uint16_t(w.size() - lengthAt - 2));
}

void TokenWriter::envChange(EnvChange type, const std::string& newValue,
                            const std::string& oldValue)
{
    ByteWriter w(out_);
    w.u8(kEnvChange);
    const std::size_t lengthAt = w.size();
    w.u16le(0);
    w.u8(std::uint8_t(type));
    bVarChar(newValue);
    bVarChar(oldValue);
    w.patch16le(lengthAt, std::uint16_t(w.size() - lengthAt - 2));
}

void TokenWriter::envChangeBytes(EnvChange type, const Bytes& newValue, const Bytes& oldValue)
{
    ByteWriter w(out_);
    w.u8(kEnvChange);
    // The length is known up front: the type byte, plus one length byte and the bytes of each
    // value.
    w.u16le(std::uint16_t(1 + 1 + newValue.size() + 1 + oldValue.size()));
    w.u8(std::uint8_t(type));
    w.u8(std::uint8_t(newValue.size()));
    w.bytes(newValue);
    w.u8(std::uint8_t(oldValue.size()));
    w.bytes(oldValue);
}

void TokenWriter::message(const ServerMessage& m, const std::string& serverName)
{
    ByteWriter w(out_);
    // Severity 16 gives ERROR (0xAA); severity 10 gives INFO (0xAB).
    w.u8(m.severity > 10 ? kError : kInfo);
    const std::size_t lengthAt = w.size();
    w.u16le(0);
    w.u32le(std::uint32_t(m.number));
    w.u8(m.state);
    w.u8(m.severity);
    usVarChar(m.text);
    bVarChar(serverName);
    bVarChar(m.procedure);
    if (wide())
        w.u32le(std::uint32_t(m.line));
    else
        w.u16le(std::uint16_t(m.line));
    w.patch16le(lengthAt, std::uint16_t(w.size() - lengthAt - 2));
}

void TokenWriter::columnMetadata(const std::vector<Column>& columns)
{
    ByteWriter w(out_);
    w.u8(kColMetadata);
    w.u16le(std::uint16_t(columns.size()));
    for (const Column& c : columns) {
        // The user type, always 0, is four bytes from TDS 7.2 and two bytes before it.
        if (wide())
            w.u32le(0);
        else
            w.u16le(0);
        w.u16le(std::uint16_t((c.nullable ? kFlagNullable : 0) | kFlagUpdatableUnknown
                              | (c.hidden ? kFlagHidden : 0)));
        writeTypeInfo(w, downLevel(c.type, version_), version_);
        // Tested on the declared type, not the down-level one; text, ntext and image carry a table
        // name, sent here as empty.
        if (isLargeType(c.type.kind)) {
            if (wide())
                w.u8(0);  // no parts in the table name
            else
                w.u16le(0);
        }
        bVarChar(c.name);
    }
}

void TokenWriter::noMetadata()
{
    ByteWriter w(out_);
    w.u8(kColMetadata);
    w.u16le(kNoMetadata);
}

void TokenWriter::row(const std::vector<Column>& columns,
                      const std::vector<sqlengine::Value>& values)
{
    const std::size_t start = out_.size();
    try {
        writeRow(columns, values);
    } catch (...) {
        out_.resize(start);  // a value that does not fit its column leaves no half row
        throw;
    }
}

void TokenWriter::writeRow(const std::vector<Column>& columns,
                           const std::vector<sqlengine::Value>& values)
{
    if (values.size() != columns.size())
        throw sqlengine::SqlError(50000, "Row width differs from its result set.");
    const std::size_t nulls
        = std::size_t(std::count_if(values.begin(), values.end(), sqlengine::isNull));
    // Bytes of the NULL bitmap: 10 columns need (10 + 7) / 8 = 2.
    const std::size_t bitmap = (values.size() + 7) / 8;
    ByteWriter w(out_);
    // A NULL costs one or two bytes in ROW (four for large types), none in NBCROW.
    if (nulls > bitmap) {
        w.u8(kNbcRow);
        const std::size_t at = out_.size();
        // The zeroed bitmap sits right after the token byte; the values are then appended after
        // it.
        out_.resize(at + bitmap, 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (sqlengine::isNull(values[i]))
                out_[at + i / 8] |= std::uint8_t(1u << (i % 8));
            else
                writeValueFor(w, columns[i].type, values[i], version_);
        }
        return;
    }
    w.u8(kRow);
    for (std::size_t i = 0; i < values.size(); ++i)
        writeValueFor(w, columns[i].type, values[i], version_);
}

void TokenWriter::done(DoneKind kind, std::uint16_t status, std::uint16_t command,
                       std::uint64_t rows)
{
    ByteWriter w(out_);
    w.u8(std::uint8_t(kind));
    w.u16le(status);
    w.u16le(command);
    if (wide())
        w.u64le(rows);
    else
        w.u32le(std::uint32_t(rows));
}

void TokenWriter::returnStatus(std::int32_t status)
{
    ByteWriter w(out_);
    w.u8(kReturnStatus);
    w.u32le(std::uint32_t(status));
}

void TokenWriter::returnValue(std::uint16_t ordinal, const std::string& name, const Column& column,
                              const sqlengine::Value& value)
{
    ByteWriter w(out_);
    w.u8(kReturnValue);
    w.u16le(ordinal);
    bVarChar(name);
    w.u8(1);  // an output parameter
    if (wide())
        w.u32le(0);
    else
        w.u16le(0);
    w.u16le(std::uint16_t((column.nullable ? kFlagNullable : 0) | kFlagUpdatableUnknown));
    // The type info goes out down-level, while writeValueFor converts the value from the declared
    // type.
    writeTypeInfo(w, downLevel(column.type, version_), version_);
    writeValueFor(w, column.type, value, version_);
}

}  // namespace tds
