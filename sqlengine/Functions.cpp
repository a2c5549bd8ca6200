/*
 * Implements the T-SQL operators and string, LIKE, conversion and date-part functions as SQLite
 * scalar functions, plus the argument, result and error plumbing they share. Each function reads
 * SQLite values into the engine's Value with readArg, works on them, and hands the result back
 * through setResult. Any SqlError thrown inside guarded becomes an SQLite error text of the form
 * "#number#text" via setError, which embeddedErrorNumber later splits back into number and text.
 * registerTsqlFunctions installs the whole set on a connection, passing one DateOrder pointer as
 * user data that the conversion functions read on every call.
 */
#include "sqlengine/Functions.h"
#include "sqlengine/FunctionSupport.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Engine.h"
#include "sqlengine/SqlTypes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace sqlengine {

Value readArg(sqlite3_value* v)
{
    // Maps the SQLite storage class onto the Value alternatives; NULL and any unrecognised type
    // become monostate.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_value_text(v);
        // The length comes from sqlite3_value_bytes rather than a terminator, so text with
        // embedded NUL bytes is kept whole.
        return std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
        int n = sqlite3_value_bytes(v);
        return Blob {std::vector<std::uint8_t>(p, p + n)};
    }
    default:
        return std::monostate {};
    }
}

DateOrder dateOrderOf(sqlite3_context* ctx)
{
    // Precondition: the function was registered with a non-null DateOrder pointer as its user
    // data, and that object outlives the connection.
    return *static_cast<const DateOrder*>(sqlite3_user_data(ctx));
}

void setResult(sqlite3_context* ctx, const Value& v)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may be destroyed as soon as this
    // returns.
    if (auto* i = std::get_if<std::int64_t>(&v))
        sqlite3_result_int64(ctx, *i);
    else if (auto* d = std::get_if<double>(&v))
        sqlite3_result_double(ctx, *d);
    else if (auto* s = std::get_if<std::string>(&v))
        sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else if (auto* b = std::get_if<Blob>(&v))
        sqlite3_result_blob(ctx, b->bytes.data(), static_cast<int>(b->bytes.size()),
                            SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
}

void setError(sqlite3_context* ctx, int number, const std::string& text)
{
    // The number is embedded in the message because SQLite errors carry only text; for example,
    // 8134 with "Divide by zero" becomes "#8134#Divide by zero".
    std::string msg = "#" + std::to_string(number) + "#" + text;
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

bool anyNull(int argc, sqlite3_value** argv)
{
    // Used as the first step of most functions here, so a NULL in any argument gives a NULL
    // result, as T-SQL functions do.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

std::int64_t intArg(sqlite3_value* v, const char* function)
{
    Value x = readArg(v);
    if (auto* i = std::get_if<std::int64_t>(&x))
        return *i;
    // A float is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (auto* d = std::get_if<double>(&x))
        return static_cast<std::int64_t>(std::trunc(*d));
    SqlType intType = makeType(TypeClass::Integer, "int");
    // The lower bound is widened to the full 64-bit range before text is converted, so large
    // negative texts still parse.
    intType.minValue = std::numeric_limits<std::int64_t>::min();
    try {
        return std::get<std::int64_t>(convertValue(x, intType));
    } catch (const SqlError&) {
        // Any conversion failure is reported as error 8116, naming varchar as the argument type
        // and the calling function by name.
        throw sqlError(Err::InvalidArgumentType, {"varchar", "1", function});
    }
}

std::string textArg(sqlite3_value* v)
{
    return valueText(readArg(v));
}

namespace {

// A number from a text operand of "+": SQL Server converts the text to the numeric side's type.
Value numericFromText(const std::string& s, bool wantFloat)
{
    // Text becomes float when the other operand is a float, and otherwise becomes a 32-bit int, so
    // '3000000000' + 1 fails conversion while '3000000000' + 1.0 succeeds.
    SqlType t
        = makeType(wantFloat ? TypeClass::Float : TypeClass::Integer, wantFloat ? "float" : "int");
    if (!wantFloat) {
        t.minValue = INT32_MIN;
        t.maxValue = INT32_MAX;
    }
    return convertValue(s, t);
}

Value addValues(Value a, Value b)
{
    // NULL on either side gives NULL before any conversion is tried.
    if (isNull(a) || isNull(b))
        return std::monostate {};
    bool aText = std::holds_alternative<std::string>(a),
         bText = std::holds_alternative<std::string>(b);
    if (aText && bText)
        return std::get<std::string>(a) + std::get<std::string>(b);
    // When either side is binary, both sides are converted to varbinary and the second is appended
    // to the first.
    if (std::holds_alternative<Blob>(a) || std::holds_alternative<Blob>(b)) {
        Blob out = std::get<Blob>(convertValue(a, makeType(TypeClass::Binary, "varbinary")));
        Blob tail = std::get<Blob>(convertValue(b, makeType(TypeClass::Binary, "varbinary")));
        out.bytes.insert(out.bytes.end(), tail.bytes.begin(), tail.bytes.end());
        return out;
    }
    // The order matters: a is converted against b's original type, then b against a's new type, so
    // in '1.5' + 2.0 the text becomes float 1.5.
    if (aText)
        a = numericFromText(std::get<std::string>(a), std::holds_alternative<double>(b));
    if (bText)
        b = numericFromText(std::get<std::string>(b), std::holds_alternative<double>(a));
    if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b)) {
        std::int64_t r = 0;
        // The integer sum is checked for 64-bit overflow and raises 8115 instead of wrapping.
        if (__builtin_add_overflow(std::get<std::int64_t>(a), std::get<std::int64_t>(b), &r))
            throw sqlError(Err::ArithmeticOverflow, {"expression", "bigint"});
        return r;
    }
    // The mixed int/float case widens the integer to double, so 2 + 0.5 gives 2.5.
    double x = std::holds_alternative<double>(a) ? std::get<double>(a)
                                                 : static_cast<double>(std::get<std::int64_t>(a));
    double y = std::holds_alternative<double>(b) ? std::get<double>(b)
                                                 : static_cast<double>(std::get<std::int64_t>(b));
    return x + y;
}

// "+" over a whole left-to-right chain "a + b + c ...", so long chains need no nesting.
void addFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        // The accumulator takes its type step by step, so 'a' + 'b' + 1 first becomes 'ab' and
        // then fails converting 'ab' to int. Once acc is NULL it stays NULL.
        Value acc = readArg(argv[0]);
        for (int i = 1; i < argc; ++i)
            acc = addValues(std::move(acc), readArg(argv[i]));
        setResult(ctx, acc);
    });
}

// "/" and "%" with SQL Server's error on a zero divisor.
void divideFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool modulo)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        Value a = readArg(argv[0]), b = readArg(argv[1]);
        if (auto* s = std::get_if<std::string>(&a))
            a = numericFromText(*s, std::holds_alternative<double>(b));
        if (auto* s = std::get_if<std::string>(&b))
            b = numericFromText(*s, std::holds_alternative<double>(a));
        // Binary operands are rejected only after text has been turned into numbers, so text never
        // reaches this check.
        if (std::holds_alternative<Blob>(a) || std::holds_alternative<Blob>(b))
            throw sqlError(Err::InvalidOperandType, {"varbinary", "divide"});
        if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b)) {
            std::int64_t x = std::get<std::int64_t>(a), y = std::get<std::int64_t>(b);
            // A zero divisor raises 8134 instead of returning NULL or infinity.
            if (y == 0)
                throw sqlError(Err::DivideByZero);
            // A divisor of -1 is handled as negation, so INT64_MIN / -1, which C++ leaves
            // undefined, never runs; INT64_MIN comes back unchanged, and any x modulo -1 is 0.
            if (y == -1)
                return sqlite3_result_int64(ctx, modulo ? 0 : (x == INT64_MIN ? x : -x));
            // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 /
            // 2 gives -3 and -7 % 2 gives -1.
            return sqlite3_result_int64(ctx, modulo ? x % y : x / y);
        }
        double x = std::holds_alternative<double>(a)
                       ? std::get<double>(a)
                       : static_cast<double>(std::get<std::int64_t>(a));
        double y = std::holds_alternative<double>(b)
                       ? std::get<double>(b)
                       : static_cast<double>(std::get<std::int64_t>(b));
        if (y == 0)
            throw sqlError(Err::DivideByZero);
        // fmod keeps the dividend's sign like the integer case: fmod(-7.5, 2) gives -1.5.
        sqlite3_result_double(ctx, modulo ? std::fmod(x, y) : x / y);
    });
}

void divFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    divideFunction(ctx, argc, argv, false);
}
void modFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    divideFunction(ctx, argc, argv, true);
}

void lenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        // Binary values count bytes and keep trailing spaces; only text is trimmed.
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
            return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
        std::string s = textArg(argv[0]);
        // Only trailing spaces are dropped and the rest is counted in UTF-8 characters: 'ab  '
        // gives 2, '   ' gives 0, and 'é' gives 1.
        std::size_t end = s.find_last_not_of(' ');
        s.resize(end == std::string::npos ? 0 : end + 1);
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(utf8Length(s)));
    });
}

std::string charSlice(const std::string& s, std::int64_t firstIndex, std::int64_t count)
{
    // firstIndex is 0-based and may be negative; characters before 0 are counted but absent.
    std::int64_t from = std::max<std::int64_t>(firstIndex, 0);
    // Example: SUBSTRING('abcdef', -1, 4) calls this with firstIndex -2 and count 4, so from is 0
    // and to is 2, giving "ab".
    std::int64_t to = firstIndex + count;
    if (to <= from)
        return "";
    std::size_t a = utf8Offset(s, static_cast<std::size_t>(from));
    // The end is capped at the byte size, which is never smaller than the character count.
    std::size_t b = utf8Offset(s, static_cast<std::size_t>(std::min<std::int64_t>(
                                      to, static_cast<std::int64_t>(s.size()))));
    return s.substr(a, b - a);
}

void substringFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::int64_t start = intArg(argv[1], "substring");
        std::int64_t length = intArg(argv[2], "substring");
        // Only a negative length is an error (537); a zero length yields an empty result through
        // the to <= from check.
        if (length < 0)
            throw sqlError(Err::InvalidSubstringLength);
        // Clamping to the 32-bit range keeps start - 1 + length from overflowing later.
        start = std::clamp<std::int64_t>(start, -INT32_MAX, INT32_MAX);
        length = std::min<std::int64_t>(length, INT32_MAX);
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
            Blob b = std::get<Blob>(readArg(argv[0]));
            // Binary slicing works on byte positions with the same 1-based start, so a start of 0
            // or below shortens the slice just as it does for text.
            std::int64_t from = std::max<std::int64_t>(start - 1, 0),
                         to = std::min<std::int64_t>(start - 1 + length,
                                                     static_cast<std::int64_t>(b.bytes.size()));
            Blob out;
            if (to > from)
                out.bytes.assign(b.bytes.begin() + from, b.bytes.begin() + to);
            return setResult(ctx, out);
        }
        setResult(ctx, charSlice(textArg(argv[0]), start - 1, length));
    });
}

void leftFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::int64_t n = intArg(argv[1], "left");
        if (n < 0)
            throw sqlError(Err::InvalidLength, {"left"});
        // LEFT is a slice from character 0; a count of 0 gives an empty string.
        setResult(ctx, charSlice(textArg(argv[0]), 0, std::min<std::int64_t>(n, INT32_MAX)));
    });
}

void rightFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::int64_t n = intArg(argv[1], "right");
        if (n < 0)
            throw sqlError(Err::InvalidLength, {"right"});
        std::string s = textArg(argv[0]);
        std::int64_t len = static_cast<std::int64_t>(utf8Length(s));
        // A count beyond the length is capped at the length: RIGHT('hello', 3) slices from 2 for 3
        // and gives "llo", while RIGHT('hi', 9) gives "hi".
        n = std::min(n, len);
        setResult(ctx, charSlice(s, len - n, n));
    });
}

void replicateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::string s = textArg(argv[0]);
        std::int64_t n = intArg(argv[1], "replicate");
        // A negative count gives NULL rather than an error, unlike LEFT and RIGHT.
        if (n < 0)
            return sqlite3_result_null(ctx);
        if (s.empty())
            return setResult(ctx, std::string());
        // The product is computed in double so a huge n cannot overflow. Example: a 3-byte string
        // with n = 20000 needs 60000 bytes, so n drops to 32000 / 3 = 10666.
        if (static_cast<double>(s.size()) * static_cast<double>(n) > 8000.0 * 4)
            n = static_cast<std::int64_t>((8000 * 4)
                                          / s.size());  // varchar limit, as SQL Server truncates
        std::string out;
        out.reserve(s.size() * static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
            out += s;
        setResult(ctx, out);
    });
}

std::string foldAscii(std::string s)
{
    // Works byte by byte, so the length and every byte offset stay the same as in the input; only
    // ASCII letters are lowered.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void charindexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        // Both texts are lowered with foldAscii, so the search ignores case for ASCII letters:
        // CHARINDEX('B', 'abcb') gives 2.
        std::string needle = foldAscii(textArg(argv[0]));
        std::string hay = foldAscii(textArg(argv[1]));
        // A start below 1 is treated as 1.
        std::int64_t start = argc > 2 ? std::max<std::int64_t>(intArg(argv[2], "charindex"), 1) : 1;
        // An empty needle gives 0 no matter what the text is.
        if (needle.empty())
            return sqlite3_result_int64(ctx, 0);
        std::size_t from = utf8Offset(hay, static_cast<std::size_t>(start - 1));
        std::size_t at = hay.find(needle, from);
        if (at == std::string::npos)
            return sqlite3_result_int64(ctx, 0);
        // The byte offset of the match is turned back into a 1-based character position by
        // counting the characters before it.
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(utf8Length(hay.substr(0, at))) + 1);
    });
}

void replaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::string s = textArg(argv[0]), from = textArg(argv[1]), to = textArg(argv[2]);
        if (from.empty())
            return setResult(ctx, s);
        // Matches are found in the folded copy but the pieces between them are taken from s; this
        // works because folding keeps byte offsets unchanged.
        std::string folded = foldAscii(s), key = foldAscii(from), out;
        std::size_t pos = 0;
        while (true) {
            // The search resumes after each match, so matches never overlap: replacing 'aa' in
            // 'aaa' gives one replacement and a trailing 'a'.
            std::size_t at = folded.find(key, pos);
            if (at == std::string::npos)
                break;
            out += s.substr(pos, at - pos);
            out += to;
            pos = at + key.size();
        }
        out += s.substr(pos);
        setResult(ctx, out);
    });
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        sqlite3_result_int(ctx, likeMatches(textArg(argv[0]), textArg(argv[1])) ? 1 : 0);
    });
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Not wrapped in guarded, and registered as Varies so SQLite does not treat repeated calls as
    // one constant value.
    setResult(ctx, currentDateTimeText());
}

void castFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        // The second argument is the target type as encoded text, decoded again on every call.
        SqlType type = SqlType::decode(textArg(argv[1]));
        setResult(ctx, convertValue(readArg(argv[0]), type, Conversion::Cast, dateOrderOf(ctx)));
    });
}

// The value a column of the given type stores.
// Every stored value names its column's type as text; decoding it each time shows in inserts.
const SqlType& storedType(const std::string& text)
{
    // A per-thread cache, so no locking is needed. References point into map nodes, which survive
    // rehashing but not the clear below.
    thread_local std::unordered_map<std::string, SqlType> decoded;
    auto it = decoded.find(text);
    if (it != decoded.end())
        return it->second;
    SqlType type = SqlType::decode(text);
    // At 256 entries the whole cache is emptied instead of evicting one entry, which keeps the
    // cache bounded with no extra bookkeeping.
    if (decoded.size() >= 256)
        decoded.clear();
    return decoded.emplace(text, std::move(type)).first->second;
}

void storeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SqlType& type = storedType(textArg(argv[1]));
        setResult(ctx, convertValue(readArg(argv[0]), type, Conversion::Store, dateOrderOf(ctx)));
    });
}

void datePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::string part = textArg(argv[0]);
        // The value is first converted to datetime text in the session's date order, then fields
        // are read from fixed positions, assuming the text starts with "yyyy-mm-dd".
        Value d = convertValue(readArg(argv[1]), makeType(TypeClass::DateTime, "datetime"),
                               Conversion::Cast, dateOrderOf(ctx));
        const std::string& s = std::get<std::string>(d);
        int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)),
            day = std::stoi(s.substr(8, 2));
        // Only "year" and "month" are recognised by name; any other part name returns the day.
        sqlite3_result_int(ctx, part == "year" ? year : part == "month" ? month : day);
    });
}

// Decodes one code point; advances i.
std::uint32_t nextCodePoint(const std::string& s, std::size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    // The lead byte gives the number of continuation bytes, and the mask keeps only its payload
    // bits. Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9. A stray continuation byte is decoded
    // alone as its low six bits.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    std::uint32_t cp = c & (0x3F >> extra);
    // Decoding stops early at the end of the string or at a byte that is not a continuation, so
    // truncated sequences yield a partial value instead of reading past the end.
    while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

std::uint32_t foldCp(std::uint32_t c)
{
    // Only ASCII capitals are folded, matching foldAscii; other letters compare exactly.
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

struct PatternItem {
    // Any matches one character (_), AnyRun matches any run (%), Literal matches one folded code
    // point, and Set matches a [...] class held as inclusive ranges.
    enum Kind { Any, AnyRun, Literal, Set } kind = Any;
    explicit PatternItem(Kind k) : kind(k) {}
    std::uint32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    bool matches(std::uint32_t c) const
    {
        if (kind == Any)
            return true;
        if (kind == Literal)
            return foldCp(c) == ch;
        // Each set entry is stored as a range, and a single character is stored as a range of one,
        // so one loop covers both; negated flips the outcome.
        bool in = false;
        for (auto& r : ranges)
            if (foldCp(c) >= r.first && foldCp(c) <= r.second)
                in = true;
        return in != negated;
    }
};

std::vector<PatternItem> compilePattern(const std::string& p)
{
    std::vector<PatternItem> items;
    std::size_t i = 0;
    while (i < p.size()) {
        std::uint32_t c = nextCodePoint(p, i);
        if (c == '%') {
            // Consecutive '%' collapse into one AnyRun, so '%%%' behaves like '%' and backtracking
            // has less to try.
            if (items.empty() || items.back().kind != PatternItem::AnyRun)
                items.emplace_back(PatternItem::AnyRun);
        } else if (c == '_') {
            items.emplace_back(PatternItem::Any);
        } else if (c == '[' && p.find(']', i) != std::string::npos) {
            PatternItem set(PatternItem::Set);
            std::size_t close = p.find(']', i);
            std::string body = p.substr(i, close - i);
            i = close + 1;
            std::size_t k = 0;
            // A '^' negates only when something follows it, so '[^]' is a set holding the caret
            // itself.
            if (!body.empty() && body[0] == '^' && body.size() > 1) {
                set.negated = true;
                k = 1;
            }
            std::vector<std::uint32_t> cps;
            while (k < body.size())
                cps.push_back(nextCodePoint(body, k));
            for (std::size_t j = 0; j < cps.size(); ++j) {
                // 'a-z' becomes a range; a '-' first or last, as in '[a-]', stays a literal
                // member.
                if (j + 2 < cps.size() && cps[j + 1] == '-') {
                    set.ranges.emplace_back(foldCp(cps[j]), foldCp(cps[j + 2]));
                    j += 2;
                } else {
                    set.ranges.emplace_back(foldCp(cps[j]), foldCp(cps[j]));
                }
            }
            items.push_back(set);
        } else {
            PatternItem lit(PatternItem::Literal);
            lit.ch = foldCp(c);
            items.push_back(lit);
        }
    }
    return items;
}

}  // namespace

bool likeMatches(const std::string& text, const std::string& pattern)
{
    std::vector<PatternItem> items = compilePattern(pattern);
    std::vector<std::uint32_t> s;
    for (std::size_t i = 0; i < text.size();)
        s.push_back(nextCodePoint(text, i));
    // Greedy matching with backtracking to the last "%": linear in practice, never exponential.
    std::size_t si = 0, pi = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < items.size() && items[pi].kind == PatternItem::AnyRun) {
            starP = pi++;
            starS = si;
        } else if (pi < items.size() && items[pi].matches(s[si])) {
            ++si;
            ++pi;
        } else if (starP != std::string::npos) {
            // Example: 'abc' LIKE 'a%c' matches 'a', records '%' at text index 1, fails 'c'
            // against 'b', retries from index 2, and then matches 'c'.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing '%' items match empty text, so 'ab' LIKE 'ab%' is true.
    while (pi < items.size() && items[pi].kind == PatternItem::AnyRun)
        ++pi;
    return pi == items.size();
}

int embeddedErrorNumber(const std::string& message, std::string& text)
{
    // Reads back the "#number#text" form written by setError. It returns 0 and leaves text
    // untouched when the message does not have that form.
    if (message.size() < 3 || message[0] != '#')
        return 0;
    std::size_t end = message.find('#', 1);
    // The number must be one to six digits between the two '#' signs, which keeps stoi within int
    // range.
    if (end == std::string::npos || end == 1 || end > 7)
        return 0;
    for (std::size_t i = 1; i < end; ++i)
        if (message[i] < '0' || message[i] > '9')
            return 0;
    text = message.substr(end + 1);
    return std::stoi(message.substr(1, end - 1));
}

void registerFunctions(sqlite3* db, std::span<const FunctionDef> defs, const DateOrder* dateOrder)
{
    for (const FunctionDef& d : defs) {
        int flags = SQLITE_UTF8;
        // Functions marked deterministic may be evaluated once for constant arguments and used
        // where SQLite requires determinism, such as index expressions.
        if (d.determinism == Determinism::Deterministic)
            flags |= SQLITE_DETERMINISTIC;
        // The same DateOrder pointer becomes user data for each function, and const is cast away
        // only because SQLite takes a void pointer.
        sqlite3_create_function_v2(db, d.name, d.args, flags, const_cast<DateOrder*>(dateOrder),
                                   d.fn, nullptr, nullptr, nullptr);
    }
}

void registerTsqlFunctions(sqlite3* db, const DateOrder* dateOrder)
{
    constexpr auto same = Determinism::Deterministic;
    // tsql_charindex appears twice because SQLite tells functions apart by name and argument
    // count; tsql_add takes any count so a long chain is one call.
    static const FunctionDef defs[] = {
        {"tsql_add", -1, addFunction, same},
        {"tsql_div", 2, divFunction, same},
        {"tsql_mod", 2, modFunction, same},
        {"tsql_len", 1, lenFunction, same},
        {"tsql_substring", 3, substringFunction, same},
        {"tsql_left", 2, leftFunction, same},
        {"tsql_right", 2, rightFunction, same},
        {"tsql_replicate", 2, replicateFunction, same},
        {"tsql_charindex", 2, charindexFunction, same},
        {"tsql_charindex", 3, charindexFunction, same},
        {"tsql_replace", 3, replaceFunction, same},
        {"tsql_like", 2, likeFunction, same},
        {"tsql_getdate", 0, getdateFunction, Determinism::Varies},
        {"tsql_cast", 2, castFunction, same},
        {"tsql_store", 2, storeFunction, same},
        {"tsql_datepart", 2, datePartFunction, same},
    };
    // The other groups are registered after these on the same connection, and only the date group
    // receives the date order.
    registerFunctions(db, defs, dateOrder);
    registerDateFunctions(db, dateOrder);
    registerScalarFunctions(db);
    registerCatalogFunctions(db);
}

}  // namespace sqlengine
