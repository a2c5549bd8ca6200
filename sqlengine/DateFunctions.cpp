// DATEADD, DATEDIFF, DATEPART and the date styles of CONVERT, on the engine's date texts
// "YYYY-MM-DD HH:MM:SS.mmm".
#include "sqlengine/Errors.h"
#include "sqlengine/FunctionSupport.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/SqlTypes.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace sqlengine {

namespace {

using namespace std::chrono;

enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond
};

// The date part names and abbreviations SQL Server accepts.
std::optional<Part> partNamed(const std::string& text)
{
    static const std::map<std::string, Part> parts
        = {{"year", Part::Year},       {"yy", Part::Year},
           {"yyyy", Part::Year},       {"quarter", Part::Quarter},
           {"qq", Part::Quarter},      {"q", Part::Quarter},
           {"month", Part::Month},     {"mm", Part::Month},
           {"m", Part::Month},         {"dayofyear", Part::DayOfYear},
           {"dy", Part::DayOfYear},    {"y", Part::DayOfYear},
           {"day", Part::Day},         {"dd", Part::Day},
           {"d", Part::Day},           {"week", Part::Week},
           {"wk", Part::Week},         {"ww", Part::Week},
           {"weekday", Part::Weekday}, {"dw", Part::Weekday},
           {"w", Part::Weekday},       {"hour", Part::Hour},
           {"hh", Part::Hour},         {"minute", Part::Minute},
           {"mi", Part::Minute},       {"n", Part::Minute},
           {"second", Part::Second},   {"ss", Part::Second},
           {"s", Part::Second},        {"millisecond", Part::Millisecond},
           {"ms", Part::Millisecond}};
    auto it = parts.find(toLower(text));
    if (it == parts.end())
        return std::nullopt;
    return it->second;
}

Part partArg(sqlite3_value* v, const char* function)
{
    std::string name = textArg(v);
    auto part = partNamed(name);
    if (!part)
        throw sqlError(Err::Unsupported,
                       {std::string("the date part '") + name + "' in " + function});
    return *part;
}

// A date value as days since 1970 and milliseconds into the day.
struct Moment {
    sys_days day;
    std::int64_t millis = 0;
};

Moment momentArg(sqlite3_context* ctx, sqlite3_value* v)
{
    Value d = convertValue(readArg(v), makeType(TypeClass::DateTime, "datetime"), Conversion::Cast,
                           dateOrderOf(ctx));
    int f[7] = {};
    if (!parseDateText(std::get<std::string>(d), DateOrder::Ymd, f))
        throw sqlError(Err::DateConversion);
    Moment m;
    m.day = sys_days(year_month_day(year(f[0]), month(static_cast<unsigned>(f[1])),
                                    day(static_cast<unsigned>(f[2]))));
    m.millis = ((f[3] * 60LL + f[4]) * 60 + f[5]) * 1000 + f[6];
    return m;
}

std::string momentText(const Moment& m)
{
    year_month_day ymd(m.day);
    std::int64_t ms = m.millis;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld.%03lld", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return buf;
}

Moment addMonths(const Moment& m, std::int64_t months)
{
    year_month_day ymd(m.day);
    std::int64_t total = int(ymd.year()) * 12LL + (unsigned(ymd.month()) - 1) + months;
    year_month target(year(static_cast<int>(total / 12)),
                      month(static_cast<unsigned>(total % 12 + 1)));
    // The day stays, or becomes the month's last when the month is shorter.
    day last = year_month_day_last(target.year(), month_day_last(target.month())).day();
    day d = ymd.day() > last ? last : ymd.day();
    return Moment {sys_days(year_month_day(target.year(), target.month(), d)), m.millis};
}

Moment addMillis(const Moment& m, std::int64_t millis)
{
    std::int64_t total = m.millis + millis;
    std::int64_t days = total / 86400000;
    std::int64_t rest = total % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    return Moment {m.day + std::chrono::days(days), rest};
}

void dateAddFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        Part part = partArg(argv[0], "dateadd");
        std::int64_t n = intArg(argv[1], "dateadd");
        Moment m = momentArg(ctx, argv[2]);
        switch (part) {
        case Part::Year:
            m = addMonths(m, n * 12);
            break;
        case Part::Quarter:
            m = addMonths(m, n * 3);
            break;
        case Part::Month:
            m = addMonths(m, n);
            break;
        case Part::DayOfYear:
        case Part::Day:
        case Part::Weekday:
            m.day += std::chrono::days(n);
            break;
        case Part::Week:
            m.day += std::chrono::days(n * 7);
            break;
        case Part::Hour:
            m = addMillis(m, n * 3600000);
            break;
        case Part::Minute:
            m = addMillis(m, n * 60000);
            break;
        case Part::Second:
            m = addMillis(m, n * 1000);
            break;
        case Part::Millisecond:
            m = addMillis(m, n);
            break;
        }
        int y = int(year_month_day(m.day).year());
        if (y < 1753 || y > 9999)
            throw sqlError(Err::ArithmeticOverflow, {"expression", "datetime"});
        std::string text = momentText(m);
        sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    });
}

// Day of the week counted from SET DATEFIRST's day (1 = Monday ... 7 = Sunday).
std::int64_t dayOfWeek(sys_days d, int dateFirst)
{
    unsigned iso = std::chrono::weekday(d).iso_encoding();  // Monday 1 ... Sunday 7
    return (static_cast<int>(iso) - dateFirst + 7) % 7 + 1;
}

std::int64_t partOf(const Moment& m, Part part, int dateFirst)
{
    year_month_day ymd(m.day);
    switch (part) {
    case Part::Year:
        return int(ymd.year());
    case Part::Quarter:
        return (unsigned(ymd.month()) - 1) / 3 + 1;
    case Part::Month:
        return unsigned(ymd.month());
    case Part::DayOfYear:
        return (m.day - sys_days(ymd.year() / January / 1)).count() + 1;
    case Part::Day:
        return unsigned(ymd.day());
    case Part::Week: {
        sys_days first = sys_days(ymd.year() / January / 1);
        std::int64_t offset = dayOfWeek(first, dateFirst) - 1;
        return ((m.day - first).count() + offset) / 7 + 1;
    }
    case Part::Weekday:
        return dayOfWeek(m.day, dateFirst);
    case Part::Hour:
        return m.millis / 3600000;
    case Part::Minute:
        return m.millis / 60000 % 60;
    case Part::Second:
        return m.millis / 1000 % 60;
    case Part::Millisecond:
        return m.millis % 1000;
    }
    return 0;
}

void datePartFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        Part part = partArg(argv[0], "datepart");
        int dateFirst = argc > 2 ? static_cast<int>(intArg(argv[2], "datepart")) : 7;
        sqlite3_result_int64(ctx, partOf(momentArg(ctx, argv[1]), part, dateFirst));
    });
}

// DATEDIFF counts the boundaries of the part crossed between the two dates.
std::int64_t difference(const Moment& a, const Moment& b, Part part, int dateFirst)
{
    year_month_day x(a.day), y(b.day);
    std::int64_t days = (b.day - a.day).count();
    auto at = [](const Moment& m, std::int64_t unit) {
        return (m.day.time_since_epoch().count() * 86400000LL + m.millis) / unit
               - ((m.day.time_since_epoch().count() * 86400000LL + m.millis) % unit < 0 ? 1 : 0);
    };
    switch (part) {
    case Part::Year:
        return int(y.year()) - int(x.year());
    case Part::Quarter:
        return (int(y.year()) - int(x.year())) * 4 + (static_cast<int>(unsigned(y.month())) - 1) / 3
               - (static_cast<int>(unsigned(x.month())) - 1) / 3;
    case Part::Month:
        return (int(y.year()) - int(x.year())) * 12 + static_cast<int>(unsigned(y.month()))
               - static_cast<int>(unsigned(x.month()));
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        return days;
    case Part::Week: {
        // weeks start on SET DATEFIRST's day
        std::int64_t wa = dayOfWeek(a.day, dateFirst) - 1, wb = dayOfWeek(b.day, dateFirst) - 1;
        return ((b.day - std::chrono::days(wb)) - (a.day - std::chrono::days(wa))).count() / 7;
    }
    case Part::Hour:
        return at(b, 3600000) - at(a, 3600000);
    case Part::Minute:
        return at(b, 60000) - at(a, 60000);
    case Part::Second:
        return at(b, 1000) - at(a, 1000);
    case Part::Millisecond:
        return at(b, 1) - at(a, 1);
    }
    return 0;
}

void dateDiffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(3, argv))
            return sqlite3_result_null(ctx);
        Part part = partArg(argv[0], "datediff");
        int dateFirst = argc > 3 ? static_cast<int>(intArg(argv[3], "datediff")) : 7;
        std::int64_t n
            = difference(momentArg(ctx, argv[1]), momentArg(ctx, argv[2]), part, dateFirst);
        if (n > INT32_MAX || n < INT32_MIN)
            throw sqlError(Err::ArithmeticOverflow, {"expression", "int"});
        sqlite3_result_int64(ctx, n);
    });
}

// A date as CONVERT writes it to text in the given style; other values pass unchanged.
std::string styled(const std::string& text, int style)
{
    int f[7] = {};
    if (!parseDateText(text, DateOrder::Ymd, f) || text.size() < 10 || text[4] != '-')
        return text;
    static const char* const months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    int yy = f[0] % 100;
    int hour12 = f[3] % 12 == 0 ? 12 : f[3] % 12;
    const char* ampm = f[3] < 12 ? "AM" : "PM";
    switch (style) {
    case 0:
    case 100:
        std::snprintf(buf, sizeof buf, "%s %2d %d %2d:%02d%s", months[f[1] - 1], f[2], f[0], hour12,
                      f[4], ampm);
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", f[1], f[2], yy);
        break;
    case 101:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", f[1], f[2], f[0]);
        break;
    case 2:
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", yy, f[1], f[2]);
        break;
    case 102:
        std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", f[0], f[1], f[2]);
        break;
    case 3:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", f[2], f[1], yy);
        break;
    case 103:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", f[2], f[1], f[0]);
        break;
    case 4:
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", f[2], f[1], yy);
        break;
    case 104:
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", f[2], f[1], f[0]);
        break;
    case 5:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", f[2], f[1], yy);
        break;
    case 105:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", f[2], f[1], f[0]);
        break;
    case 8:
    case 108:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f[3], f[4], f[5]);
        break;
    case 10:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", f[1], f[2], yy);
        break;
    case 110:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", f[1], f[2], f[0]);
        break;
    case 11:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", yy, f[1], f[2]);
        break;
    case 111:
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", f[0], f[1], f[2]);
        break;
    case 12:
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", yy, f[1], f[2]);
        break;
    case 112:
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", f[0], f[1], f[2]);
        break;
    case 20:
    case 120:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f[0], f[1], f[2], f[3],
                      f[4], f[5]);
        break;
    case 21:
    case 121:
    case 25:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f[0], f[1], f[2], f[3],
                      f[4], f[5], f[6]);
        break;
    case 23:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f[0], f[1], f[2]);
        break;
    case 126:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f[0], f[1], f[2], f[3],
                      f[4], f[5], f[6]);
        break;
    default:
        throw sqlError(Err::Unsupported, {"the CONVERT style " + std::to_string(style)});
    }
    return buf;
}

void dateStyleFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        Value v = readArg(argv[0]);
        auto* text = std::get_if<std::string>(&v);
        if (!text || sqlite3_value_type(argv[1]) == SQLITE_NULL)
            return setResult(ctx, v);
        setResult(ctx, styled(*text, static_cast<int>(intArg(argv[1], "convert"))));
    });
}

}  // namespace

void registerDateFunctions(sqlite3* db, const DateOrder* dateOrder)
{
    constexpr auto same = Determinism::Deterministic;
    static const FunctionDef defs[] = {
        {"tsql_dateadd", 3, dateAddFunction, same},
        {"tsql_datediff", 4, dateDiffFunction, same},
        {"tsql_datepart", 3, datePartFunction, same},
        {"tsql_datestyle", 2, dateStyleFunction, same},
    };
    registerFunctions(db, defs, dateOrder);
}

}  // namespace sqlengine
