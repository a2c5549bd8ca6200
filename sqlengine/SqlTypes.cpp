/*
 * Maps SQL Server type names onto SqlType records and converts values between them. systemType
 * resolves a written name, length and scale into a class with its defaults and bounds; declaration
 * writes that type as a SQLite column type, and typeFromDeclaration reads it back, while encode
 * and decode keep a compact name:length:scale form. convertValue checks for NULL, then dispatches
 * on the target class to one converter each for integers and bit, decimals, floats, text, dates,
 * binary and GUIDs. Those converters share trim, parseNumber and the error helpers, and the text
 * converter counts UTF-8 code points, not bytes.
 */
#include "sqlengine/SqlTypes.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Lexer.h"

#include <charconv>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

namespace sqlengine {

std::string SqlType::declaration() const
{
    switch (cls) {
    case TypeClass::Integer:
        // Integer names other than bigint, smallint and tinyint, such as "int", are written as
        // INT.
        return name == "bigint"     ? "BIGINT"
               : name == "smallint" ? "SMALLINT"
               : name == "tinyint"  ? "TINYINT"
                                    : "INT";
    case TypeClass::Bit:
        return "BIT";
    case TypeClass::Decimal:
        if (name == "money" || name == "smallmoney")
            return name == "money" ? "MONEY" : "SMALLMONEY";
        // For example, length 10 and scale 2 give "DECIMAL(10,2)"; length holds the precision
        // here.
        return "DECIMAL(" + std::to_string(length) + "," + std::to_string(scale) + ")";
    case TypeClass::Float:
        return name == "real" ? "REAL" : "FLOAT";
    case TypeClass::Text:
    case TypeClass::FixedText: {
        std::string upper = name == "text" || name == "ntext" ? (name == "text" ? "TEXT" : "NTEXT")
                                                              : (name == "char"       ? "CHAR"
                                                                 : name == "nchar"    ? "NCHAR"
                                                                 : name == "nvarchar" ? "NVARCHAR"
                                                                                      : "VARCHAR");
        // Length -2 (MAX) is written as the bare name, which typeFromDeclaration reads back as MAX
        // for varchar and nvarchar.
        if (length == -2)
            return upper;
        // text and ntext never carry a length, and a length of -1 or 0 also gives the bare name.
        if (length > 0 && name != "text" && name != "ntext")
            return upper + "(" + std::to_string(length) + ")";
        return upper;
    }
    case TypeClass::DateTime:
        return "DATETIME";
    case TypeClass::SmallDateTime:
        return "SMALLDATETIME";
    case TypeClass::Guid:
        return "UNIQUEIDENTIFIER";
    case TypeClass::Binary:
        if (name == "image")
            return "IMAGE";
        return (name == "binary" ? "BINARY" : "VARBINARY")
               + (length == -2 ? std::string()
                  : length > 0 ? "(" + std::to_string(length) + ")"
                               : "");
    }
    return "INT";
}

std::string SqlType::encode() const
{
    // For example, decimal(10,2) encodes as "decimal:10:2" and varchar(MAX) as "varchar:-2:0".
    return name + ":" + std::to_string(length) + ":" + std::to_string(scale);
}

SqlType SqlType::decode(const std::string& text)
{
    std::size_t a = text.find(':');
    std::size_t b = text.find(':', a + 1);
    TypeName t;
    t.name = text.substr(0, a);
    std::optional<SqlType> type;
    try {
        // Both numbers and the name go back through systemType, so the class and integer bounds
        // are rebuilt; a bad number or unknown name ends as UnknownSystemType.
        t.length = std::stoi(text.substr(a + 1, b - a - 1));
        t.scale = std::stoi(text.substr(b + 1));
        type = systemType(t, LengthContext::Declaration);
    } catch (const std::exception&) {
    }
    if (!type)
        throw sqlError(Err::UnknownSystemType, {t.name});
    // The encoded length overrides whatever default systemType chose.
    type->length = t.length;
    return *type;
}

std::optional<SqlType> systemType(const TypeName& written, LengthContext context)
{
    std::string n = toLower(written.name);
    if (n == "integer")
        n = "int";
    // sysname is nvarchar(128); its record keeps the name "nvarchar".
    if (n == "sysname") {
        SqlType t = makeType(TypeClass::Text, "nvarchar");
        t.length = 128;
        return t;
    }
    // Inclusive ranges that toInteger checks results against; for example, 256 overflows tinyint.
    static const std::map<std::string, std::pair<std::int64_t, std::int64_t>> integers
        = {{"tinyint", {0, 255}},
           {"smallint", {-32768, 32767}},
           {"int", {INT32_MIN, INT32_MAX}},
           {"bigint", {INT64_MIN, INT64_MAX}}};
    SqlType t;
    t.name = n;
    if (auto it = integers.find(n); it != integers.end()) {
        t.cls = TypeClass::Integer;
        t.minValue = it->second.first;
        t.maxValue = it->second.second;
        return t;
    }
    if (n == "bit") {
        t.cls = TypeClass::Bit;
        return t;
    }
    if (n == "decimal" || n == "numeric" || n == "dec") {
        t.cls = TypeClass::Decimal;
        t.name = "decimal";
        // Defaults are precision 18 and scale 0; decimal(5,7) has a scale above its precision and
        // gives nullopt, as does a precision above 38.
        t.length = written.length > 0 ? written.length : 18;
        t.scale = written.scale >= 0 ? written.scale : 0;
        if (t.length > 38 || t.scale > t.length)
            return std::nullopt;
        return t;
    }
    // money and smallmoney keep their own names, which declaration relies on, and both get
    // precision 19 and scale 4.
    if (n == "money" || n == "smallmoney") {
        t.cls = TypeClass::Decimal;
        t.length = 19;
        t.scale = 4;
        return t;
    }
    if (n == "float" || n == "real") {
        t.cls = TypeClass::Float;
        return t;
    }
    if (n == "char" || n == "nchar" || n == "varchar" || n == "nvarchar" || n == "text"
        || n == "ntext") {
        t.cls = (n == "char" || n == "nchar") ? TypeClass::FixedText : TypeClass::Text;
        // A length of -1 means none was written: CAST gets 30 characters, a declaration 1; an
        // explicit length of 0 is rejected below.
        if (n == "text" || n == "ntext")
            t.length = -2;
        else if (written.length == -1)
            t.length = context == LengthContext::Cast ? 30 : 1;
        else
            t.length = written.length;
        if (t.length == 0)
            return std::nullopt;
        return t;
    }
    if (n == "datetime" || n == "date" || n == "datetime2") {
        t.cls = TypeClass::DateTime;
        return t;
    }
    if (n == "smalldatetime") {
        t.cls = TypeClass::SmallDateTime;
        return t;
    }
    if (n == "uniqueidentifier") {
        t.cls = TypeClass::Guid;
        return t;
    }
    if (n == "image" || n == "binary" || n == "varbinary") {
        t.cls = TypeClass::Binary;
        // Binary types default the same way, but a length of 0 is not rejected here.
        t.length = n == "image" ? -2
                                : (written.length == -1 ? (context == LengthContext::Cast ? 30 : 1)
                                                        : written.length);
        return t;
    }
    return std::nullopt;
}

std::size_t utf8Length(const std::string& s)
{
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so "é", two bytes, counts as
    // one character.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::size_t utf8Offset(const std::string& s, std::size_t index)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // For example, in "aéb" index 2 is at byte 3; an index past the last character gives
            // the string's size.
            if (count == index)
                return i;
            ++count;
        }
    }
    return s.size();
}

std::string currentDateTimeText()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const int millis
        = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // Log rows call this once or twice each; the local time changes once a second.
    thread_local std::time_t shownSecond = -1;
    thread_local char shown[80] = {};  // room for any int the compiler can imagine
    // Only when the second changes is the date and time formatted again into the per-thread
    // buffer; the milliseconds are appended on each call.
    if (secs != shownSecond) {
        std::tm local {};
        localtime_r(&secs, &local);
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d.", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        shownSecond = secs;
    }
    std::string text(shown);
    // Three digits, zero-padded: 7 ms gives "007" and 123 ms "123".
    text += char('0' + millis / 100);
    text += char('0' + millis / 10 % 10);
    text += char('0' + millis % 10);
    return text;
}

namespace {

std::string formatDouble(double d)
{
    char buf[64];
    // Fifteen significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

std::string trim(const std::string& s)
{
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

[[noreturn]] void conversionFailed(const std::string& text, const SqlType& type)
{
    throw sqlError(Err::ValueConversion, {"varchar", text, type.name});
}

[[noreturn]] void overflow(const SqlType& type)
{
    throw sqlError(Err::ArithmeticOverflow, {"expression", type.name});
}

// Number from text: integer when it has no fraction or exponent.
std::optional<Value> parseNumber(const std::string& raw)
{
    std::string s = trim(raw);
    if (s.empty())
        return std::nullopt;
    std::int64_t i = 0;
    // The sign is skipped because from_chars rejects a leading '+'; a '-' stays for it to read.
    const char* b = s.data() + (s[0] == '+' ? 1 : 0);
    auto r = std::from_chars(b, s.data() + s.size(), i);
    // Only text consumed to its end counts: "12" is an integer, "12x" fails both parses, and an
    // integer too big for 64 bits falls through to the double parse.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size())
        return Value {i};
    double d = 0;
    auto rd = std::from_chars(b, s.data() + s.size(), d);
    // from_chars also reads "inf" and "nan", so non-finite results are refused here.
    if (rd.ec == std::errc() && rd.ptr == s.data() + s.size() && std::isfinite(d))
        return Value {d};
    return std::nullopt;
}

Value toInteger(const Value& v, const SqlType& type)
{
    std::int64_t out = 0;
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        out = *i;
    } else if (auto* d = std::get_if<double>(&v)) {
        // Written as a negated comparison so that NaN also reports overflow.
        if (!(*d > -9.3e18 && *d < 9.3e18))
            overflow(type);
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        out = static_cast<std::int64_t>(std::trunc(*d));
    } else if (auto* s = std::get_if<std::string>(&v)) {
        if (trim(*s).empty())
            return std::int64_t {0};  // as SQL Server converts blank text
        auto n = parseNumber(*s);
        if (!n)
            conversionFailed(*s, type);
        // Text with a fraction or exponent, such as "1.5", fails for integer types, whereas the
        // double 1.5 would truncate to 1.
        if (std::holds_alternative<double>(*n))
            conversionFailed(*s, type);
        out = std::get<std::int64_t>(*n);
    } else {
        throw sqlError(Err::ExplicitConversion, {"varbinary", type.name});
    }
    // For bit, any non-zero value becomes 1, with no range check.
    if (type.cls == TypeClass::Bit)
        return std::int64_t {out != 0 ? 1 : 0};
    if (out < type.minValue || out > type.maxValue)
        overflow(type);
    return out;
}

Value toDecimal(const Value& v, const SqlType& type)
{
    double d = 0;
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        // With scale 0 an integer is returned unchanged and skips the precision check below.
        if (type.scale == 0)
            return *i;
        d = static_cast<double>(*i);
    } else if (auto* f = std::get_if<double>(&v)) {
        d = *f;
    } else if (auto* s = std::get_if<std::string>(&v)) {
        auto n = parseNumber(*s);
        if (!n)
            throw sqlError(Err::DataTypeConversion, {"varchar", type.name});
        if (auto* ni = std::get_if<std::int64_t>(&*n)) {
            if (type.scale == 0)
                return *ni;
            d = static_cast<double>(*ni);
        } else {
            d = std::get<double>(*n);
        }
    } else {
        throw sqlError(Err::ExplicitConversion, {"varbinary", type.name});
    }
    // Rounds to the scale, then checks the integer digits: decimal(5,2) turns 123.456 into 123.46,
    // but 1234.5 reaches the limit of 10^3 and overflows.
    double factor = std::pow(10.0, type.scale);
    double rounded = std::round(d * factor) / factor;
    if (std::fabs(rounded) >= std::pow(10.0, type.length - type.scale))
        overflow(type);
    if (type.scale == 0)
        return static_cast<std::int64_t>(rounded);
    return rounded;
}

Value toFloat(const Value& v, const SqlType& type)
{
    if (auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v))
        return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (trim(*s).empty())
            return 0.0;
        auto n = parseNumber(*s);
        if (!n)
            throw sqlError(Err::DataTypeConversion, {"varchar", type.name});
        if (auto* ni = std::get_if<std::int64_t>(&*n))
            return static_cast<double>(*ni);
        return std::get<double>(*n);
    }
    throw sqlError(Err::ExplicitConversion, {"varbinary", type.name});
}

Value toText(const Value& v, const SqlType& type, Conversion how)
{
    std::string s;
    if (auto* b = std::get_if<Blob>(&v))
        s.assign(b->bytes.begin(), b->bytes.end());
    else
        s = valueText(v);
    // A length of -1 or -2 sets no limit and nothing is cut or padded.
    if (type.length > 0) {
        std::size_t chars = utf8Length(s);
        if (chars > static_cast<std::size_t>(type.length)) {
            // When storing, text that is too long is refused; when casting, text and binary are
            // cut to the length in code points, and numbers that do not fit report an overflow.
            if (how == Conversion::Store)
                throw sqlError(Err::Truncation);
            if (!std::holds_alternative<std::string>(v) && !std::holds_alternative<Blob>(v))
                throw sqlError(Err::ArithmeticOverflow, {"numeric", type.name});
            s = s.substr(0, utf8Offset(s, static_cast<std::size_t>(type.length)));
        } else if (type.cls == TypeClass::FixedText && how == Conversion::Cast) {
            // CAST('ab' AS char(4)) gives "ab" and two spaces; stored char values stay unpadded.
            s.append(static_cast<std::size_t>(type.length) - chars, ' ');
        }
    }
    return s;
}

Value toDateTime(const Value& v, const SqlType& type, DateOrder order)
{
    const std::string* s = std::get_if<std::string>(&v);
    if (!s)
        throw sqlError(Err::ExplicitConversion, {std::holds_alternative<Blob>(v)     ? "varbinary"
                                                 : std::holds_alternative<double>(v) ? "float"
                                                                                     : "int",
                                                 type.name});
    int f[7];
    // parseDateText fills the seven fields as year, month, day, hour, minute, second and
    // milliseconds, reading the text in the given day, month and year order.
    if (!parseDateText(*s, order, f))
        throw sqlError(Err::DateConversion);
    char buf[96];
    if (type.cls == TypeClass::SmallDateTime) {
        std::tm t {};
        t.tm_year = f[0] - 1900;
        t.tm_mon = f[1] - 1;
        t.tm_mday = f[2];
        t.tm_hour = f[3];
        // smalldatetime rounds to the minute: 10:15:29.998 stays 10:15, while 10:15:29.999 reaches
        // 29999 ms and becomes 10:16.
        t.tm_min = f[4] + ((f[5] * 1000 + f[6]) >= 29999 ? 1 : 0);
        t.tm_isdst = 0;
        timegm(&t);  // normalises a carried minute
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:00", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f[0], f[1], f[2], f[3],
                      f[4], f[5], f[6]);
    }
    return std::string(buf);
}

Value toBinary(const Value& v)
{
    if (auto* b = std::get_if<Blob>(&v))
        return *b;
    if (auto* s = std::get_if<std::string>(&v))
        return Blob {std::vector<std::uint8_t>(s->begin(), s->end())};
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        Blob b;
        // An integer becomes its low four bytes, most significant first: 258 gives 00 00 01 02.
        for (int k = 3; k >= 0; --k)
            b.bytes.push_back(static_cast<std::uint8_t>((*i >> (8 * k)) & 0xFF));
        return b;
    }
    throw sqlError(Err::ExplicitConversion, {"float", "varbinary"});
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// "6F9619FF-8B86-D011-B42D-00C04FC964FF", braced or not, in either case; kept upper case so that
// equal values compare equal.
std::optional<std::string> guidFromText(const std::string& raw)
{
    std::string s = trim(raw);
    // A 38-character form counts as braced only when it both begins with '{' and ends with '}'.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Dashes must be at offsets 8, 13, 18 and 23, and every other character must be a hex
        // digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !isHexDigit(s[i]))
            return std::nullopt;
        s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    }
    return s;
}

// 16 bytes as SQL Server orders them: the first three groups little-endian.
std::string guidFromBytes(const std::vector<std::uint8_t>& b)
{
    // Bytes 00 to 0F come out as "03020100-0504-0706-0809-0A0B0C0D0E0F".
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[b[static_cast<std::size_t>(order[i])] >> 4];
        out += hex[b[static_cast<std::size_t>(order[i])] & 15];
    }
    return out;
}

Value toGuid(const Value& v)
{
    if (auto* s = std::get_if<std::string>(&v)) {
        if (auto guid = guidFromText(*s))
            return *guid;
        throw sqlError(Err::GuidConversion);
    }
    // Only a blob of exactly 16 bytes converts; other blobs fall through to the varbinary
    // conversion error.
    if (auto* b = std::get_if<Blob>(&v); b && b->bytes.size() == 16)
        return guidFromBytes(b->bytes);
    throw sqlError(Err::ExplicitConversion, {std::holds_alternative<Blob>(v)     ? "varbinary"
                                             : std::holds_alternative<double>(v) ? "float"
                                                                                 : "int",
                                             "uniqueidentifier"});
}

}  // namespace

std::string valueText(const Value& v)
{
    if (auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v))
        return formatDouble(*d);
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    // Binary shows as "0x" followed by upper-case hex, two digits per byte; any other alternative
    // gives empty text.
    if (auto* b = std::get_if<Blob>(&v)) {
        static const char* hex = "0123456789ABCDEF";
        std::string out = "0x";
        for (auto c : b->bytes) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }
    return "";
}

Value convertValue(const Value& v, const SqlType& type, Conversion how, DateOrder order)
{
    // NULL comes back before dispatch, so no converter sees it; the Binary and GUID converters
    // ignore how and order.
    if (isNull(v))
        return v;
    switch (type.cls) {
    case TypeClass::Integer:
    case TypeClass::Bit:
        return toInteger(v, type);
    case TypeClass::Decimal:
        return toDecimal(v, type);
    case TypeClass::Float:
        return toFloat(v, type);
    case TypeClass::Text:
    case TypeClass::FixedText:
        return toText(v, type, how);
    case TypeClass::DateTime:
    case TypeClass::SmallDateTime:
        return toDateTime(v, type, order);
    case TypeClass::Binary:
        return toBinary(v);
    case TypeClass::Guid:
        return toGuid(v);
    }
    return v;
}

}  // namespace sqlengine

namespace sqlengine {

std::optional<SqlType> typeFromDeclaration(const std::string& declared)
{
    TypeName t;
    // "DECIMAL(10,2)" gives name "decimal", length 10 and scale 2, since stoi stops at the comma
    // and at the closing parenthesis.
    std::size_t open = declared.find('(');
    t.name = toLower(declared.substr(0, open));
    if (open != std::string::npos) {
        try {
            std::size_t comma = declared.find(',', open);
            t.length = std::stoi(declared.substr(open + 1));
            if (comma != std::string::npos)
                t.scale = std::stoi(declared.substr(comma + 1));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else if (t.name == "varchar" || t.name == "nvarchar" || t.name == "varbinary") {
        // declaration writes MAX types as a bare name, so a bare VARCHAR, NVARCHAR or VARBINARY is
        // read back with length -2.
        t.length = -2;  // declared with MAX
    }
    return systemType(t, LengthContext::Declaration);
}

}  // namespace sqlengine
