/*
 * Converts date, time, datetime2 and uniqueidentifier values between the engine's text and their
 * TDS binary form. writeTemporalOrGuid() parses text into days since year 1 and nanoseconds since
 * midnight, rounds them to the column's scale, and writes a length byte followed by little-endian
 * fields. readTemporalOrGuid() checks sizes and ranges before formatting text back. For clients
 * older than TDS 7.3, downLevel() sends these types as NVarChar, and writeValueFor() normalizes
 * the text by encoding it natively and then decoding it.
 */
#include "tdsserver/Temporal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tds {

using sqlengine::SqlError;
using sqlengine::Value;

namespace {

// The day number of year 1, month 1, day 1. Subtracting it makes the count start at zero, so the
// zero point of daysFromCivil does not matter here.
const std::int64_t kDayOne = daysFromCivil(1, 1, 1);
// Dates past this count are refused both when writing and when reading.
constexpr std::int64_t kMaxDays = 3652058;  // 9999-12-31
constexpr std::uint64_t kNanosPerDay = 86400ull * 1000000000ull;

// Any n of zero or less gives 1. The scales used here keep the result within 10^9.
std::uint64_t tenTo(int n)
{
    std::uint64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

[[noreturn]] void notADate()
{
    throw SqlError(241,
                   "Conversion failed when converting date and/or time from character string.");
}

// "YYYY-MM-DD" at the start of text: days since 0001-01-01.
bool parseDate(const char* text, std::int64_t* days, int* used)
{
    int y = 0;
    unsigned m = 0, d = 0;
    int n = 0;
    // %n records how many characters the date took, so the caller can continue just after it.
    if (std::sscanf(text, "%4d-%2u-%2u%n", &y, &m, &d, &n) != 3 || y < 1 || m < 1 || m > 12 || d < 1
        || d > 31)
        return false;
    *days = daysFromCivil(y, m, d) - kDayOne;
    *used = n;
    return *days >= 0 && *days <= kMaxDays;
}

// "HH:MM[:SS[.fffffff]]": nanoseconds since midnight.
bool parseTime(const char* text, std::uint64_t* nanos)
{
    unsigned h = 0, mi = 0, s = 0;
    char fraction[10] = {};
    // At least hours and minutes must match; seconds and the fraction are optional. The fraction
    // holds at most nine digits, which fits the ten-byte buffer with its terminator.
    const int n = std::sscanf(text, "%2u:%2u:%2u.%9[0-9]", &h, &mi, &s, fraction);
    if (n < 2 || h > 23 || mi > 59 || s > 59)
        return false;
    std::string f(fraction);
    // Padding to nine digits turns the fraction into nanoseconds: "10:30:15.25" gives 37815 s ×
    // 10^9 + 250000000.
    f.resize(9, '0');
    *nanos = ((std::uint64_t(h) * 60 + mi) * 60 + s) * 1000000000ull
             + std::strtoull(f.c_str(), nullptr, 10);
    return true;
}

void writeLittle(ByteWriter& w, std::uint64_t v, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        w.u8(std::uint8_t(v >> (8 * i)));
}

std::uint64_t readLittle(const std::uint8_t* p, std::size_t bytes)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

// Time units at the scale, rounded; a time that rounds up to midnight moves to the next day.
std::uint64_t timeUnits(std::uint64_t nanos, std::uint8_t scale, std::int64_t* days)
{
    // unit is nanoseconds per tick, for example 100 at scale 7, and rounding is half up. At scale
    // 7, 23:59:59.99999996 is 86399999999960 ns; adding 50 and dividing by 100 gives exactly one
    // day of ticks, so the result becomes 0 and the day moves on. With days null, the time simply
    // wraps to midnight.
    const std::uint64_t unit = tenTo(9 - scale);
    std::uint64_t units = (nanos + unit / 2) / unit;
    if (units * unit >= kNanosPerDay) {
        units = 0;
        if (days)
            ++*days;
    }
    return units;
}

std::string dateText(std::int64_t days)
{
    int y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days + kDayOne, &y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    return buf;
}

// At scale 3, 45296789 units give 45296 s, so "12:34:56", and the fraction 789 gives ".789". A
// fraction of 5 is padded to ".005".
std::string timeText(std::uint64_t units, std::uint8_t scale)
{
    const std::uint64_t perSecond = tenTo(scale);
    const std::uint64_t seconds = units / perSecond;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(seconds / 3600),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    std::string text = buf;
    if (scale > 0) {
        const std::string digits = std::to_string(units % perSecond);
        text += "." + std::string(scale - digits.size(), '0') + digits;
    }
    return text;
}

void writeGuid(ByteWriter& w, const std::string& text)
{
    unsigned char b[16];
    unsigned v[16];
    if (text.size() != 36
        || std::sscanf(text.c_str(), "%2x%2x%2x%2x-%2x%2x-%2x%2x-%2x%2x-%2x%2x%2x%2x%2x%2x", &v[0],
                       &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                       &v[11], &v[12], &v[13], &v[14], &v[15])
               != 16)
        throw SqlError(8169, "Conversion failed when converting from a character string to "
                             "uniqueidentifier.");
    for (int i = 0; i < 16; ++i)
        b[i] = std::uint8_t(v[i]);
    // The first three groups are stored little-endian, so their bytes are reversed, while the last
    // eight bytes keep their text order. guidText() applies the same order in reverse and prints
    // upper-case hex.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    w.u8(16);
    for (int i : order)
        w.u8(b[i]);
}

std::string guidText(const std::uint8_t* p)
{
    char buf[40];
    std::snprintf(buf, sizeof buf,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", p[3],
                  p[2], p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13],
                  p[14], p[15]);
    return buf;
}

// Only string values are converted; any other kind throws error 241.
std::string textOf(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    notADate();
}

}  // namespace

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts January and February as the end of the previous year, so a leap day comes last. Eras
    // are 400-year cycles of 146097 days, and the subtraction of 399 turns the division into a
    // floor for negative years.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, int* y, unsigned* m, unsigned* d)
{
    // Inverts daysFromCivil with the same era and March-based year, then maps month index 10 and
    // 11 back to January and February of the following year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(std::int64_t(yoe) + era * 400 + (*m <= 2));
}

bool isTemporalOrGuid(Kind kind)
{
    return kind == Kind::Date || kind == Kind::Time || kind == Kind::DateTime2
           || kind == Kind::UniqueIdentifier;
}

std::size_t timeBytes(std::uint8_t scale)
{
    // Scales 0 to 2 need 3 bytes, 3 and 4 need 4, and 5 and above need 5.
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

void writeTemporalOrGuid(ByteWriter& w, const ColumnType& t, const Value& v)
{
    const std::string text = textOf(v);
    if (t.kind == Kind::UniqueIdentifier) {
        writeGuid(w, text);
        return;
    }
    std::int64_t days = 0;
    std::uint64_t nanos = 0;
    int used = 0;
    const char* at = text.c_str();
    while (*at == ' ')
        ++at;
    if (t.kind == Kind::Time) {
        // A full date and time keeps its time part, as a conversion does.
        if (parseDate(at, &days, &used))
            at += used + (at[used] == ' ' || at[used] == 'T' ? 1 : 0);
        if (!parseTime(at, &nanos))
            notADate();
        w.u8(std::uint8_t(timeBytes(t.scale)));
        // Passing nullptr means a time that rounds up to midnight becomes 00:00 and carries no
        // day.
        writeLittle(w, timeUnits(nanos, t.scale, nullptr), timeBytes(t.scale));
        return;
    }
    if (!parseDate(at, &days, &used))
        notADate();
    if (t.kind == Kind::Date) {
        w.u8(3);
        writeLittle(w, std::uint64_t(days), 3);
        return;
    }
    at += used;
    // The time part is optional; without a space or T after the date the time stays at midnight.
    if ((*at == ' ' || *at == 'T') && !parseTime(at + 1, &nanos))
        notADate();
    const std::uint64_t units = timeUnits(nanos, t.scale, &days);
    // Rounding can carry the last day past the range, and such a value is refused.
    if (days > kMaxDays)
        notADate();
    // The length covers the time bytes plus 3 date bytes, and the time is written first.
    w.u8(std::uint8_t(timeBytes(t.scale) + 3));
    writeLittle(w, units, timeBytes(t.scale));
    writeLittle(w, std::uint64_t(days), 3);
}

Value readTemporalOrGuid(const ColumnType& t, const std::uint8_t* p, std::size_t size)
{
    switch (t.kind) {
    case Kind::UniqueIdentifier:
        if (size != 16)
            throw WireError("bad uniqueidentifier size");
        return guidText(p);
    case Kind::Date:
        if (size != 3)
            throw WireError("bad date size");
        if (readLittle(p, 3) > std::uint64_t(kMaxDays))
            throw WireError("date out of range");
        return dateText(std::int64_t(readLittle(p, 3)));
    case Kind::Time:
    case Kind::DateTime2: {
        const std::size_t timeSize = timeBytes(t.scale);
        if (size != timeSize + (t.kind == Kind::DateTime2 ? 3 : 0))
            throw WireError("bad time size");
        const std::uint64_t units = readLittle(p, timeSize);
        // The units must be less than one day at the scale, for example 864000000000 at scale 7.
        if (units >= tenTo(t.scale) * 86400)
            throw WireError("time out of range");
        if (t.kind == Kind::Time)
            return timeText(units, t.scale);
        const std::uint64_t days = readLittle(p + timeSize, 3);
        if (days > std::uint64_t(kMaxDays))
            throw WireError("date out of range");
        return dateText(std::int64_t(days)) + " " + timeText(units, t.scale);
    }
    default:
        throw WireError("not a date, time or uniqueidentifier type");
    }
}

ColumnType downLevel(const ColumnType& t, std::uint32_t tdsVersion)
{
    // Versions before 0x73000000 have no native date or time types; uniqueidentifier and every
    // other type pass through unchanged.
    if (tdsVersion >= 0x73000000
        || (t.kind != Kind::Date && t.kind != Kind::Time && t.kind != Kind::DateTime2))
        return t;
    ColumnType text;
    text.kind = Kind::NVarChar;
    const std::uint32_t fraction = t.scale > 0 ? t.scale + 1u : 0u;
    // The lengths follow the printed text: 10 for a date, 8 for a time, 19 for a datetime2, plus a
    // dot and one digit per unit of scale. A datetime2 at scale 7 therefore gets length 27.
    text.length = t.kind == Kind::Date ? 10 : t.kind == Kind::Time ? 8 + fraction : 19 + fraction;
    return text;
}

void writeValueFor(ByteWriter& w, const ColumnType& t, const Value& v, std::uint32_t tdsVersion)
{
    const ColumnType wire = downLevel(t, tdsVersion);
    // Nulls and types that stay native are written directly.
    if (wire.kind == t.kind || sqlengine::isNull(v)) {
        writeValue(w, wire, v);
        return;
    }
    Bytes native;
    ByteWriter nativeWriter(native);
    writeTemporalOrGuid(nativeWriter, t, v);
    // Skips the length byte of the native encoding. The text is parsed, rounded and printed again,
    // so "03:04:05.123456789" in a time column of scale 3 is sent as "03:04:05.123".
    writeValue(w, wire, readTemporalOrGuid(t, native.data() + 1, native.size() - 1));
}

}  // namespace tds
