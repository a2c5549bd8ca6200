// CEILING, FLOOR, PATINDEX, STUFF and NEWID as SQL Server gives them.
#include "sqlengine/Errors.h"
#include "sqlengine/FunctionSupport.h"
#include "sqlengine/Functions.h"
#include "sqlengine/SqlTypes.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace sqlengine {

namespace {

// Integers stay integers; other numbers round to a whole float.
void roundTo(sqlite3_context* ctx, sqlite3_value* v, double (*whole)(double))
{
    guarded(ctx, [&] {
        Value x = readArg(v);
        if (isNull(x))
            return sqlite3_result_null(ctx);
        if (auto* i = std::get_if<std::int64_t>(&x))
            return sqlite3_result_int64(ctx, *i);
        Value d = convertValue(x, makeType(TypeClass::Float, "float"));
        sqlite3_result_double(ctx, whole(std::get<double>(d)));
    });
}

void ceilingFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    roundTo(ctx, argv[0], [](double d) { return std::ceil(d); });
}

void floorFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    roundTo(ctx, argv[0], [](double d) { return std::floor(d); });
}

// PATINDEX('%pattern%', text): where the pattern first matches, from 1; 0 when it does not.
void patindexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        std::string pattern = textArg(argv[0]);
        std::string text = textArg(argv[1]);
        // The match starts at the first position from which the pattern, its leading % dropped,
        // matches the rest of the text.
        bool leading = !pattern.empty() && pattern[0] == '%';
        std::string anchored = leading ? pattern.substr(1) : pattern;
        std::size_t chars = utf8Length(text);
        for (std::size_t i = 0; i < chars; ++i) {
            std::string rest = text.substr(utf8Offset(text, i));
            if (likeMatches(rest, anchored))
                return sqlite3_result_int64(ctx, static_cast<std::int64_t>(i) + 1);
            if (!leading)
                break;
        }
        sqlite3_result_int64(ctx, 0);
    });
}

// STUFF(text, start, length, insert): NULL when start or length is out of range.
void stuffFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(3, argv))
            return sqlite3_result_null(ctx);
        std::string text = textArg(argv[0]);
        std::int64_t start = intArg(argv[1], "stuff");
        std::int64_t length = intArg(argv[2], "stuff");
        auto chars = static_cast<std::int64_t>(utf8Length(text));
        if (start < 1 || start > chars || length < 0)
            return sqlite3_result_null(ctx);
        std::string insert = sqlite3_value_type(argv[3]) == SQLITE_NULL ? "" : textArg(argv[3]);
        std::size_t from = utf8Offset(text, static_cast<std::size_t>(start - 1));
        std::size_t to
            = utf8Offset(text, static_cast<std::size_t>(std::min(chars, start - 1 + length)));
        setResult(ctx, text.substr(0, from) + insert + text.substr(to));
    });
}

void newidFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    thread_local std::mt19937_64 random {std::random_device {}()};
    std::uint64_t a = random(), b = random();
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x4000ULL;              // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08llX-%04llX-%04llX-%04llX-%012llX",
                  static_cast<unsigned long long>(a >> 32),
                  static_cast<unsigned long long>((a >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(a & 0xFFFF),
                  static_cast<unsigned long long>(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

}  // namespace

void registerScalarFunctions(sqlite3* db)
{
    constexpr auto same = Determinism::Deterministic;
    static const FunctionDef defs[] = {
        {"tsql_ceiling", 1, ceilingFunction, same},
        {"tsql_floor", 1, floorFunction, same},
        {"tsql_patindex", 2, patindexFunction, same},
        {"tsql_stuff", 4, stuffFunction, same},
        {"tsql_newid", 0, newidFunction, Determinism::Varies},
    };
    registerFunctions(db, defs, nullptr);
}

}  // namespace sqlengine
