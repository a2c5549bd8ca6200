/*
 * Translates between engine Values and TDS type descriptions and values, in both directions.
 * writeTypeInfo announces the nullable N-forms (INTN, FLTN, MONEYN, DATETIMEN and so on) so that
 * any column can carry NULL. writeValue converts each Value to its column's kind and raises SQL
 * Server's numbered errors for bad text, overflow or truncation. readTypeInfo maps a client's wire
 * type byte to a ColumnType and keeps that byte in wire; readValue then uses the byte to pick the
 * length framing. Datetime values travel as days from 1900-01-01 plus ticks of 1/300 second.
 */
#include "tdsserver/Types.h"

#include "tdsserver/Temporal.h"
#include "tdsserver/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tds {

using sqlengine::Blob;
using sqlengine::SqlError;
using sqlengine::Value;

// LCID 0x0804, ignoring case, kana and width, sort id 0.
const std::uint8_t kCollation[5] = {0x04, 0x08, 0xD0, 0x00, 0x00};

namespace {

enum Wire : std::uint8_t {
    kImage = 0x22,
    kText = 0x23,
    kGuid = 0x24,
    kVarBinaryOld = 0x25,
    kIntN = 0x26,
    kVarCharOld = 0x27,
    kBinaryOld = 0x2D,
    kDateN = 0x28,
    kTimeN = 0x29,
    kDateTime2N = 0x2A,
    kCharOld = 0x2F,
    kInt1 = 0x30,
    kBit = 0x32,
    kInt2 = 0x34,
    kInt4 = 0x38,
    kDateTime4 = 0x3A,
    kFloat4 = 0x3B,
    kMoney = 0x3C,
    kDateTime = 0x3D,
    kFloat8 = 0x3E,
    kNText = 0x63,
    kBitN = 0x68,
    kDecimalN = 0x6A,
    kNumericN = 0x6C,
    kFloatN = 0x6D,
    kMoneyN = 0x6E,
    kDateTimeN = 0x6F,
    kMoney4 = 0x7A,
    kInt8 = 0x7F,
    kBigVarBinary = 0xA5,
    kBigVarChar = 0xA7,
    kBigBinary = 0xAD,
    kBigChar = 0xAF,
    kNVarChar = 0xE7,
    kNChar = 0xEF,
};

constexpr std::uint16_t kMaxMarker = 0xFFFF;  // varchar(max) and kin: values in PLP chunks
// A PLP total of all ones marks a NULL value.
constexpr std::uint64_t kPlpNull = ~std::uint64_t(0);
// Text, ntext and image values carry a 16-byte text pointer and an 8-byte timestamp, both sent as
// zeros.
constexpr std::uint8_t kTextPointer[16] = {};
constexpr std::uint8_t kTextTimestamp[8] = {};

[[noreturn]] void conversionFailed(const char* to)
{
    throw SqlError(8114, std::string("Error converting data type to ") + to + ".");
}

// Integers pass through unchanged and doubles truncate toward zero. Text takes its leading decimal
// digits, so "12abc" gives 12, while "abc" fails with 8114, as does any other alternative.
std::int64_t toInteger(const Value& v, const char* type)
{
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // 9.2e18 stays below INT64_MAX, so the cast is defined; NaN fails because every comparison
        // with it is false.
        if (!(std::fabs(*d) < 9.2e18))
            conversionFailed(type);
        return std::int64_t(*d);
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        char* end = nullptr;
        const long long n = std::strtoll(s->c_str(), &end, 10);
        if (end == s->c_str())
            conversionFailed(type);
        return n;
    }
    conversionFailed(type);
}

double toFloat(const Value& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return double(*i);
    if (const auto* s = std::get_if<std::string>(&v)) {
        char* end = nullptr;
        // strtod takes the longest numeric prefix, and only text with none fails.
        const double d = std::strtod(s->c_str(), &end);
        if (end == s->c_str())
            conversionFailed("float");
        return d;
    }
    conversionFailed("float");
}

std::string toText(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[32];
        // Fifteen significant digits, so 0.1 prints as 0.1 and not with its binary tail.
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    // A Blob's bytes become text unchanged.
    const auto& b = std::get<Blob>(v).bytes;
    return std::string(b.begin(), b.end());
}

Bytes toBytes(const Value& v)
{
    if (const auto* b = std::get_if<Blob>(&v))
        return b->bytes;
    // Non-binary values are sent as the bytes of their text, so 42 becomes the two bytes "42".
    const std::string s = toText(v);
    return Bytes(s.begin(), s.end());
}

void checkRange(std::int64_t n, std::int64_t lo, std::int64_t hi, const char* type)
{
    if (n < lo || n > hi)
        throw SqlError(220, std::string("Arithmetic overflow error for data type ") + type
                                + ", value = " + std::to_string(n) + ".");
}

std::uint8_t decimalBytes(std::uint8_t precision)
{
    // Wire size including the sign byte: precision up to 9 gives 5 bytes, 10 to 19 give 9, 20 to
    // 28 give 13, and up to 38 give 17.
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

// The value times 10^scale, rounded, as sign and magnitude; exact for text.
void scaledDecimal(const Value& v, std::uint8_t scale, bool* negative, unsigned __int128* magnitude)
{
    std::string text;
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        text = std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Doubles are printed with exactly scale fraction digits, so printf has already rounded
        // them before parsing.
        std::snprintf(buf, sizeof buf, "%.*f", int(scale), *d);
        text = buf;
    } else {
        text = toText(v);
    }
    std::size_t at = 0;
    // Leading spaces and one sign are skipped, and the sign is remembered.
    while (at < text.size() && text[at] == ' ')
        ++at;
    *negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    unsigned __int128 n = 0;
    // -1 until a decimal point is seen, then the count of fraction digits kept so far.
    int fraction = -1;
    bool digits = false;
    bool roundUp = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        // Parsing stops at the first other character, so "1e5" reads as 1.
        if (c < '0' || c > '9')
            break;
        digits = true;
        // Only the first digit past the scale decides rounding: at scale 2, "1.235" keeps 123 and
        // its 5 rounds that up to 124; later digits are ignored.
        if (fraction >= scale) {
            if (fraction == scale)
                roundUp = c >= '5';
            ++fraction;
            continue;
        }
        // Checked before multiplying so that n * 10 + 9 cannot wrap; a longer run of digits fails
        // as a conversion error.
        if (n > (~(unsigned __int128)0) / 20)
            conversionFailed("numeric");
        n = n * 10 + unsigned(c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (!digits)
        conversionFailed("numeric");
    // Missing fraction digits are filled with zeros: at scale 2, "3" becomes 300 and "3.5" becomes
    // 350.
    for (int f = fraction < 0 ? 0 : fraction; f < scale; ++f)
        n *= 10;
    if (roundUp)
        ++n;
    *magnitude = n;
    // Zero is never negative, so -0.00 is sent with a positive sign.
    if (n == 0)
        *negative = false;
}

// 10^38 still fits in 128 bits, which covers the largest precision readTypeInfo accepts.
unsigned __int128 tenTo(int digits)
{
    unsigned __int128 n = 1;
    for (int i = 0; i < digits; ++i)
        n *= 10;
    return n;
}

void writeDecimal(ByteWriter& w, const ColumnType& type, const Value& v)
{
    bool negative = false;
    unsigned __int128 magnitude = 0;
    scaledDecimal(v, type.scale, &negative, &magnitude);
    // At precision 5 and scale 2, 1234.5 scales to 123450, which reaches 10^5 and fails with 8115.
    if (magnitude >= tenTo(type.precision))
        throw SqlError(8115, "Arithmetic overflow error converting numeric to data type numeric.");
    const std::uint8_t size = decimalBytes(type.precision);
    w.u8(size);
    // Sign byte 1 for positive and 0 for negative, then the magnitude little-endian in size - 1
    // bytes.
    w.u8(negative ? 0 : 1);
    for (int i = 0; i < size - 1; ++i)
        w.u8(std::uint8_t(magnitude >> (8 * i)));
}

std::int64_t moneyUnits(const Value& v)
{
    bool negative = false;
    unsigned __int128 magnitude = 0;
    scaledDecimal(v, 4, &negative, &magnitude);
    // Money counts units of 1/10000; a negative magnitude may reach INT64_MAX + 1 so that
    // INT64_MIN fits.
    const unsigned __int128 limit = (unsigned __int128)INT64_MAX + (negative ? 1 : 0);
    if (magnitude > limit)
        throw SqlError(8115, "Arithmetic overflow error converting expression to data type money.");
    // Negated as -(m - 1) - 1 so that INT64_MIN is reached without overflowing a signed negation.
    return negative ? std::int64_t(-(magnitude - 1)) - 1 : std::int64_t(magnitude);
}

// datetime day numbers count from this day, with 1900-01-01 as day 0.
const std::int64_t kDay1900 = daysFromCivil(1900, 1, 1);
// datetime counts time in ticks of 1/300 second.
constexpr std::uint32_t kTicksPerDay = 300u * 86400u;

void writeDateTime(ByteWriter& w, const ColumnType& type, const Value& v)
{
    std::int32_t days = 0;
    std::uint32_t ticks = 0;
    if (!parseDateTimeText(toText(v), &days, &ticks))
        throw SqlError(241,
                       "Conversion failed when converting date and/or time from character string.");
    if (type.kind == Kind::SmallDateTime) {
        // A minute is 18000 ticks, plus half a minute to round: 23:59:30 is 25911000 ticks, which
        // gives minute 1440 and rolls over to minute 0 of the next day.
        std::uint32_t minutes = (ticks + 9000) / 18000;  // rounded to the minute
        if (minutes >= 1440) {
            minutes -= 1440;
            ++days;
        }
        // smalldatetime stores its days in an unsigned 16-bit field counted from 1900.
        if (days < 0 || days > 65535)
            throw SqlError(242, "The conversion of a varchar data type to a smalldatetime data "
                                "type resulted in an out-of-range value.");
        w.u8(4);
        w.u16le(std::uint16_t(days));
        w.u16le(std::uint16_t(minutes));
        return;
    }
    w.u8(8);
    w.u32le(std::uint32_t(days));
    w.u32le(ticks);
}

// Lengths here are wire bytes, so a varchar counts code page 936 bytes and a two-byte character
// uses two of its length.
void writeShortText(ByteWriter& w, const Bytes& bytes, std::size_t maxBytes)
{
    if (bytes.size() > maxBytes)
        throw SqlError(8152, "String or binary data would be truncated.");
    w.u16le(std::uint16_t(bytes.size()));
    w.bytes(bytes);
}

void writePadded(ByteWriter& w, Bytes bytes, std::size_t size, std::uint8_t pad, std::size_t unit)
{
    if (bytes.size() > size)
        throw SqlError(8152, "String or binary data would be truncated.");
    // Pads in whole units. For UCS-2 the space is 20 00, so an nchar(5) holding "ab" grows from 4
    // bytes to 10.
    while (bytes.size() + unit <= size) {
        bytes.push_back(pad);
        if (unit == 2)
            bytes.push_back(0);
    }
    w.u16le(std::uint16_t(bytes.size()));
    w.bytes(bytes);
}

// The long form: pointer length 16, the zero pointer and timestamp, then a 32-bit length and the
// bytes.
void writeLong(ByteWriter& w, const Bytes& bytes)
{
    if (bytes.size() > 0x7FFFFFFF)
        throw SqlError(8152, "String or binary data would be truncated.");
    w.u8(sizeof kTextPointer);
    w.bytes(kTextPointer, sizeof kTextPointer);
    w.bytes(kTextTimestamp, sizeof kTextTimestamp);
    w.u32le(std::uint32_t(bytes.size()));
    w.bytes(bytes);
}

}  // namespace

bool isLargeType(Kind kind)
{
    return kind == Kind::Text || kind == Kind::NText || kind == Kind::Image;
}

// The version parameter is not consulted; columnMetadata and returnValue pass the downLevel type
// for older clients.
void writeTypeInfo(ByteWriter& w, const ColumnType& t, std::uint32_t)
{
    switch (t.kind) {
    case Kind::Bit:
        w.u8(kBitN);
        w.u8(1);
        return;
    case Kind::TinyInt:
    case Kind::SmallInt:
    case Kind::Int:
    case Kind::BigInt: {
        w.u8(kIntN);
        const std::uint8_t sizes[] = {1, 2, 4, 8};
        // Indexes by offset from TinyInt, which depends on TinyInt, SmallInt, Int and BigInt
        // following one another in Kind.
        w.u8(sizes[int(t.kind) - int(Kind::TinyInt)]);
        return;
    }
    case Kind::Decimal:
    case Kind::Numeric:
        w.u8(t.kind == Kind::Decimal ? kDecimalN : kNumericN);
        w.u8(decimalBytes(t.precision));
        w.u8(t.precision);
        w.u8(t.scale);
        return;
    case Kind::Money:
    case Kind::SmallMoney:
        w.u8(kMoneyN);
        w.u8(t.kind == Kind::Money ? 8 : 4);
        return;
    case Kind::Float:
    case Kind::Real:
        w.u8(kFloatN);
        w.u8(t.kind == Kind::Float ? 8 : 4);
        return;
    case Kind::DateTime:
    case Kind::SmallDateTime:
        w.u8(kDateTimeN);
        w.u8(t.kind == Kind::DateTime ? 8 : 4);
        return;
    case Kind::Char:
    case Kind::VarChar:
        w.u8(t.kind == Kind::Char ? kBigChar : kBigVarChar);
        w.u16le(std::uint16_t(t.length));
        w.bytes(kCollation, sizeof kCollation);
        return;
    case Kind::NChar:
    case Kind::NVarChar:
        w.u8(t.kind == Kind::NChar ? kNChar : kNVarChar);
        // The length is in bytes, so an nchar of n characters is announced as 2n.
        w.u16le(std::uint16_t(t.length * 2));
        w.bytes(kCollation, sizeof kCollation);
        return;
    case Kind::Binary:
    case Kind::VarBinary:
        w.u8(t.kind == Kind::Binary ? kBigBinary : kBigVarBinary);
        w.u16le(std::uint16_t(t.length));
        return;
    case Kind::Text:
    case Kind::NText:
    case Kind::Image:
        w.u8(t.kind == Kind::Text ? kText : t.kind == Kind::NText ? kNText : kImage);
        // The largest byte length of each large type: ntext's is even, one less than the value for
        // text and image.
        w.u32le(t.kind == Kind::NText ? 0x7FFFFFFE : 0x7FFFFFFF);
        if (t.kind != Kind::Image)
            w.bytes(kCollation, sizeof kCollation);
        return;
    case Kind::Date:
        w.u8(kDateN);
        return;
    case Kind::Time:
    case Kind::DateTime2:
        w.u8(t.kind == Kind::Time ? kTimeN : kDateTime2N);
        w.u8(t.scale);
        return;
    case Kind::UniqueIdentifier:
        w.u8(kGuid);
        w.u8(16);
        return;
    }
}

void writeValue(ByteWriter& w, const ColumnType& t, const Value& v)
{
    if (sqlengine::isNull(v)) {
        // Large, temporal and guid types, and all kinds ordered before Char in Kind, mark NULL
        // with a zero length byte; the others from Char on use the 16-bit 0xFFFF.
        if (isLargeType(t.kind) || isTemporalOrGuid(t.kind))
            w.u8(0);
        else if (t.kind >= Kind::Char)
            w.u16le(0xFFFF);
        else
            w.u8(0);
        return;
    }
    switch (t.kind) {
    case Kind::Bit:
        w.u8(1);
        // Any nonzero value is sent as 1.
        w.u8(toInteger(v, "bit") != 0 ? 1 : 0);
        return;
    case Kind::TinyInt: {
        const std::int64_t n = toInteger(v, "tinyint");
        checkRange(n, 0, 255, "tinyint");
        w.u8(1);
        w.u8(std::uint8_t(n));
        return;
    }
    case Kind::SmallInt: {
        const std::int64_t n = toInteger(v, "smallint");
        checkRange(n, INT16_MIN, INT16_MAX, "smallint");
        w.u8(2);
        w.u16le(std::uint16_t(n));
        return;
    }
    case Kind::Int: {
        const std::int64_t n = toInteger(v, "int");
        checkRange(n, INT32_MIN, INT32_MAX, "int");
        w.u8(4);
        w.u32le(std::uint32_t(n));
        return;
    }
    case Kind::BigInt:
        w.u8(8);
        // bigint needs no range check, because toInteger already yields 64 bits.
        w.u64le(std::uint64_t(toInteger(v, "bigint")));
        return;
    case Kind::Decimal:
    case Kind::Numeric:
        writeDecimal(w, t, v);
        return;
    case Kind::Money: {
        // money goes out as its high 32 bits, then its low 32: 1.5 is 15000 units, sent as 0 and
        // then 15000.
        const std::uint64_t units = std::uint64_t(moneyUnits(v));
        w.u8(8);
        w.u32le(std::uint32_t(units >> 32));
        w.u32le(std::uint32_t(units));
        return;
    }
    case Kind::SmallMoney: {
        const std::int64_t units = moneyUnits(v);
        // smallmoney's range in units is the 32-bit one, -214748.3648 to 214748.3647.
        checkRange(units, INT32_MIN, INT32_MAX, "smallmoney");
        w.u8(4);
        w.u32le(std::uint32_t(units));
        return;
    }
    case Kind::Float: {
        const double d = toFloat(v);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        w.u8(8);
        w.u64le(bits);
        return;
    }
    case Kind::Real: {
        // Narrowed to single precision before its bits are taken.
        const float f = float(toFloat(v));
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        w.u8(4);
        w.u32le(bits);
        return;
    }
    case Kind::DateTime:
    case Kind::SmallDateTime:
        writeDateTime(w, t, v);
        return;
    case Kind::VarChar:
        writeShortText(w, cp936FromUtf8(toText(v)), t.length);
        return;
    case Kind::Char:
        writePadded(w, cp936FromUtf8(toText(v)), t.length, ' ', 1);
        return;
    case Kind::NVarChar:
        // nvarchar lengths count characters, so the UCS-2 byte limit is twice the length.
        writeShortText(w, ucs2FromUtf8(toText(v)), std::size_t(t.length) * 2);
        return;
    case Kind::NChar:
        writePadded(w, ucs2FromUtf8(toText(v)), std::size_t(t.length) * 2, ' ', 2);
        return;
    case Kind::VarBinary:
        writeShortText(w, toBytes(v), t.length);
        return;
    case Kind::Binary:
        // binary pads with zero bytes up to its full length.
        writePadded(w, toBytes(v), t.length, 0, 1);
        return;
    case Kind::Text:
        writeLong(w, cp936FromUtf8(toText(v)));
        return;
    case Kind::NText:
        writeLong(w, ucs2FromUtf8(toText(v)));
        return;
    case Kind::Image:
        writeLong(w, toBytes(v));
        return;
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime2:
    case Kind::UniqueIdentifier:
        writeTemporalOrGuid(w, t, v);
        return;
    }
}

std::string dateTimeText(std::int32_t days, std::uint32_t ticks)
{
    int y = 0;
    unsigned m = 0, d = 0;
    // Days are relative to 1900; adding kDay1900 gives the 1970-based count that civilFromDays
    // expects.
    civilFromDays(kDay1900 + days, &y, &m, &d);
    // Ticks to milliseconds, rounded: tick 1 gives 3 ms, tick 2 gives 7 ms, and 300 ticks give
    // 1000 ms.
    const std::uint64_t ms = (std::uint64_t(ticks) * 10 + 1) / 3;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", y, m, d,
                  unsigned(ms / 3600000), unsigned(ms / 60000 % 60), unsigned(ms / 1000 % 60),
                  unsigned(ms % 1000));
    return buf;
}

bool parseDateTimeText(const std::string& text, std::int32_t* days, std::uint32_t* ticks)
{
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char frac[8] = {};
    const int n
        = std::sscanf(text.c_str(), "%d-%u-%u %u:%u:%u.%7[0-9]", &y, &mo, &d, &h, &mi, &s, frac);
    // A bare date (three fields) is accepted and means midnight. Years run from 1753 to 9999, and
    // the day is only checked against 31.
    if (n < 3 || y < 1753 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59
        || s > 59)
        return false;
    if (n == 7) {
        std::string f(frac);
        // Only the first three fraction digits count, padded with zeros, so ".5" is 500 ms and
        // ".1234567" is 123 ms.
        f.resize(3, '0');
        ms = unsigned(std::atoi(f.c_str()));
    }
    std::int64_t day = daysFromCivil(y, mo, d) - kDay1900;
    std::uint64_t t = ((std::uint64_t(h) * 3600 + mi * 60 + s) * 1000 + ms) * 3;
    // Milliseconds times 3/10, rounded: 500 ms gives (1500 + 5) / 10 = 150 ticks.
    t = (t + 5) / 10;
    // Rounding can reach a whole day: 23:59:59.999 gives exactly 25920000 ticks, which becomes
    // tick 0 of the next day.
    if (t >= kTicksPerDay) {
        t -= kTicksPerDay;
        ++day;
    }
    *days = std::int32_t(day);
    *ticks = std::uint32_t(t);
    return true;
}

namespace {

ColumnType fixedType(Kind kind, std::uint8_t wire)
{
    ColumnType t;
    t.kind = kind;
    t.wire = wire;
    return t;
}

Kind intKind(std::size_t size)
{
    switch (size) {
    case 1:
        return Kind::TinyInt;
    case 2:
        return Kind::SmallInt;
    case 4:
        return Kind::Int;
    case 8:
        return Kind::BigInt;
    default:
        throw WireError("bad integer size");
    }
}

// Fixed-length wire types carry no length prefix; 0 tells readValue to read one.
std::size_t fixedSizeOf(std::uint8_t wire)
{
    switch (wire) {
    case kInt1:
    case kBit:
        return 1;
    case kInt2:
        return 2;
    case kInt4:
    case kDateTime4:
    case kFloat4:
    case kMoney4:
        return 4;
    case kMoney:
    case kDateTime:
    case kFloat8:
    case kInt8:
        return 8;
    default:
        return 0;
    }
}

std::int64_t signedOf(const std::uint8_t* p, std::size_t size)
{
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < size; ++i)
        u |= std::uint64_t(p[i]) << (8 * i);
    // Sign-extends narrower values: the two bytes FF FF give -1, while FF 7F give 32767.
    if (size < 8 && (u >> (8 * size - 1)) & 1)
        u |= ~std::uint64_t(0) << (8 * size);
    return std::int64_t(u);
}

Value numberOf(const ColumnType& t, const std::uint8_t* p, std::size_t size)
{
    switch (t.kind) {
    case Kind::Bit:
        return std::int64_t(p[0] != 0);
    case Kind::TinyInt:
        return std::int64_t(p[0]);
    case Kind::SmallInt:
    case Kind::Int:
    case Kind::BigInt:
        return signedOf(p, size);
    case Kind::Float:
    case Kind::Real: {
        if (size == 4) {
            float f;
            std::memcpy(&f, p, 4);
            return double(f);
        }
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case Kind::Money:
    case Kind::SmallMoney: {
        std::int64_t units = 0;
        if (size == 4) {
            units = signedOf(p, 4);
        } else {
            // 8-byte money holds its high half first; the low half is masked back to 32 bits after
            // signedOf has sign-extended it.
            const std::uint64_t hi = std::uint64_t(signedOf(p, 4));
            const std::uint64_t lo = std::uint64_t(signedOf(p + 4, 4)) & 0xFFFFFFFFu;
            units = std::int64_t((hi << 32) | lo);
        }
        // Money comes back as a double of units / 10000.
        return double(units) / 10000.0;
    }
    case Kind::DateTime:
    case Kind::SmallDateTime:
        if (size == 4)
            return dateTimeText(std::int32_t(signedOf(p, 2) & 0xFFFF),
                                std::uint32_t(signedOf(p + 2, 2) & 0xFFFF) * 18000u);
        return dateTimeText(std::int32_t(signedOf(p, 4)), std::uint32_t(signedOf(p + 4, 4)));
    default:
        throw WireError("not a number type");
    }
}

Value decimalOf(const ColumnType& t, const std::uint8_t* p, std::size_t size)
{
    if (size < 2 || size > 17)
        throw WireError("bad decimal size");
    unsigned __int128 magnitude = 0;
    // The magnitude is little-endian in bytes 1 to size - 1, read here from the top byte down;
    // byte 0 is the sign.
    for (std::size_t i = size - 1; i >= 1; --i)
        magnitude = (magnitude << 8) | p[i];
    // A sign byte of 0 means negative, matching writeDecimal.
    const bool negative = p[0] == 0;
    // Integers of scale 0 that fit stay exact as int64. Anything else becomes a double, so scale 2
    // with magnitude 12345 gives 123.45.
    if (t.scale == 0 && magnitude <= (unsigned __int128)INT64_MAX) {
        const auto n = std::int64_t(magnitude);
        return negative ? -n : n;
    }
    const long double d = (long double)magnitude / (long double)tenTo(t.scale);
    return double(negative ? -d : d);
}

Value textOf(const ColumnType& t, const Bytes& bytes)
{
    switch (t.kind) {
    case Kind::Char:
    case Kind::VarChar:
    case Kind::Text:
        return utf8FromCp936(bytes.data(), bytes.size());
    case Kind::NChar:
    case Kind::NVarChar:
    case Kind::NText:
        // UCS-2 needs whole two-byte units.
        if (bytes.size() % 2)
            throw WireError("odd UCS-2 length");
        return utf8FromUcs2(bytes.data(), bytes.size());
    default:
        // Binary kinds come back as a Blob of the bytes.
        return Blob {bytes};
    }
}

// Partially length-prefixed chunks of a (max) value; the total is capped by the reader.
Value plpOf(const ColumnType& t, ByteReader& r)
{
    // The announced total is only checked for the NULL marker; the value is the chunks read until
    // a zero-length one.
    const std::uint64_t total = r.u64le();
    if (total == kPlpNull)
        return std::monostate {};
    Bytes bytes;
    for (;;) {
        const std::uint32_t chunk = r.u32le();
        if (chunk == 0)
            break;
        const std::uint8_t* p = r.view(chunk);  // checked against the message before use
        bytes.insert(bytes.end(), p, p + chunk);
    }
    return textOf(t, bytes);
}

}  // namespace

// The version is not consulted. Each fixed wire type maps straight to its kind, while the N types
// read a size byte that picks the kind.
ColumnType readTypeInfo(ByteReader& r, std::uint32_t)
{
    const std::uint8_t wire = r.u8();
    ColumnType t;
    t.wire = wire;
    switch (wire) {
    case kInt1:
        return fixedType(Kind::TinyInt, wire);
    case kBit:
        return fixedType(Kind::Bit, wire);
    case kInt2:
        return fixedType(Kind::SmallInt, wire);
    case kInt4:
        return fixedType(Kind::Int, wire);
    case kInt8:
        return fixedType(Kind::BigInt, wire);
    case kDateTime4:
        return fixedType(Kind::SmallDateTime, wire);
    case kDateTime:
        return fixedType(Kind::DateTime, wire);
    case kFloat4:
        return fixedType(Kind::Real, wire);
    case kFloat8:
        return fixedType(Kind::Float, wire);
    case kMoney4:
        return fixedType(Kind::SmallMoney, wire);
    case kMoney:
        return fixedType(Kind::Money, wire);
    case kIntN:
        t.kind = intKind(r.u8());
        return t;
    case kBitN:
        if (r.u8() != 1)
            throw WireError("bad bit size");
        t.kind = Kind::Bit;
        return t;
    case kFloatN: {
        const std::uint8_t size = r.u8();
        if (size != 4 && size != 8)
            throw WireError("bad float size");
        t.kind = size == 4 ? Kind::Real : Kind::Float;
        return t;
    }
    case kMoneyN: {
        const std::uint8_t size = r.u8();
        if (size != 4 && size != 8)
            throw WireError("bad money size");
        t.kind = size == 4 ? Kind::SmallMoney : Kind::Money;
        return t;
    }
    case kDateTimeN: {
        const std::uint8_t size = r.u8();
        if (size != 4 && size != 8)
            throw WireError("bad datetime size");
        t.kind = size == 4 ? Kind::SmallDateTime : Kind::DateTime;
        return t;
    }
    case kDecimalN:
    case kNumericN:
        t.kind = wire == kDecimalN ? Kind::Decimal : Kind::Numeric;
        r.u8();  // size, implied by the precision
        t.precision = r.u8();
        t.scale = r.u8();
        // Precision 1 to 38, and a scale no larger than the precision, keep tenTo and the 16-byte
        // magnitude in range.
        if (t.precision < 1 || t.precision > 38 || t.scale > t.precision)
            throw WireError("bad decimal precision");
        return t;
    case kCharOld:
    case kVarCharOld:
    case kBinaryOld:
    case kVarBinaryOld:
        t.kind = wire == kCharOld      ? Kind::Char
                 : wire == kVarCharOld ? Kind::VarChar
                 : wire == kBinaryOld  ? Kind::Binary
                                       : Kind::VarBinary;
        // The old short types give a one-byte length and no collation.
        t.length = r.u8();
        return t;
    case kBigChar:
    case kBigVarChar:
    case kNChar:
    case kNVarChar:
        t.kind = wire == kBigChar      ? Kind::Char
                 : wire == kBigVarChar ? Kind::VarChar
                 : wire == kNChar      ? Kind::NChar
                                       : Kind::NVarChar;
        t.length = r.u16le();
        // N types get character lengths; the max marker 0xFFFF stays as it is, so readValue can
        // see it and read PLP chunks.
        if ((t.kind == Kind::NChar || t.kind == Kind::NVarChar) && t.length != kMaxMarker)
            t.length /= 2;
        // The collation is skipped; text is decoded as code page 936 or UCS-2 by kind alone.
        r.skip(sizeof kCollation);
        return t;
    case kBigBinary:
    case kBigVarBinary:
        t.kind = wire == kBigBinary ? Kind::Binary : Kind::VarBinary;
        t.length = r.u16le();
        return t;
    case kText:
    case kNText:
    case kImage:
        t.kind = wire == kText ? Kind::Text : wire == kNText ? Kind::NText : Kind::Image;
        t.length = r.u32le();
        if (wire != kImage)
            r.skip(sizeof kCollation);
        return t;
    case kGuid:
        if (r.u8() != 16)
            throw WireError("bad uniqueidentifier size");
        t.kind = Kind::UniqueIdentifier;
        return t;
    case kDateN:
        t.kind = Kind::Date;
        return t;
    case kTimeN:
    case kDateTime2N:
        t.kind = wire == kTimeN ? Kind::Time : Kind::DateTime2;
        t.scale = r.u8();
        if (t.scale > 7)
            throw WireError("bad time scale");
        return t;
    default:
        throw WireError("unknown data type");
    }
}

// The wire byte, not the kind, chooses the framing. Fixed types read their size directly, N and
// old types read one length byte with 0 as NULL, and text types read four bytes with all ones as
// NULL. The remaining big types read two bytes, or PLP chunks.
Value readValue(ByteReader& r, const ColumnType& t)
{
    if (const std::size_t fixed = fixedSizeOf(t.wire))
        return numberOf(t, r.view(fixed), fixed);
    switch (t.wire) {
    case kIntN:
    case kBitN:
    case kFloatN:
    case kMoneyN:
    case kDateTimeN: {
        const std::uint8_t size = r.u8();
        if (size == 0)
            return std::monostate {};
        if (t.kind == Kind::TinyInt || t.kind == Kind::SmallInt || t.kind == Kind::Int
            || t.kind == Kind::BigInt) {
            // The value's size must agree with the declared type, so an INTN(4) column sending 8
            // bytes is refused.
            if (intKind(size) != t.kind)
                throw WireError("integer size differs from its type");
        } else if (size
                   != (t.kind == Kind::Bit ? 1
                       : t.kind == Kind::Real || t.kind == Kind::SmallMoney
                               || t.kind == Kind::SmallDateTime
                           ? 4
                           : 8)) {
            throw WireError("value size differs from its type");
        }
        return numberOf(t, r.view(size), size);
    }
    case kDecimalN:
    case kNumericN: {
        const std::uint8_t size = r.u8();
        if (size == 0)
            return std::monostate {};
        return decimalOf(t, r.view(size), size);
    }
    case kCharOld:
    case kVarCharOld:
    case kBinaryOld:
    case kVarBinaryOld: {
        const std::uint8_t size = r.u8();
        if (size == 0)
            return std::monostate {};
        return textOf(t, r.take(size));
    }
    case kGuid:
    case kDateN:
    case kTimeN:
    case kDateTime2N: {
        const std::uint8_t size = r.u8();
        if (size == 0)
            return std::monostate {};
        return readTemporalOrGuid(t, r.view(size), size);
    }
    case kText:
    case kNText:
    case kImage: {
        const std::uint32_t size = r.u32le();
        if (size == 0xFFFFFFFF)
            return std::monostate {};
        return textOf(t, r.take(size));
    }
    default:
        break;
    }
    // Only big types that readTypeInfo gave length 0xFFFF reach PLP.
    if (t.length == kMaxMarker)
        return plpOf(t, r);
    const std::uint16_t size = r.u16le();
    // 0xFFFF as a 16-bit length marks NULL.
    if (size == 0xFFFF)
        return std::monostate {};
    return textOf(t, r.take(size));
}

}  // namespace tds
