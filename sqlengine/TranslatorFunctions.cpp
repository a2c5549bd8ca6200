// Built-in functions: aggregates, those SQLite has under another name, those rewritten as
// other SQL, dates, the catalog, and what the session or the server answers (SERVERPROPERTY,
// IDENT_CURRENT, USER_NAME, ...).
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

#include <set>

namespace sqlengine {

namespace {

[[noreturn]] void unsupported(const std::string& what)
{
    // Reports the named construct as Err::Unsupported.
    throw sqlError(Err::Unsupported, {what});
}

// The date part of DATEADD/DATEDIFF/DATEPART, written as a bare word (day, mm, ...).
std::string datePartName(const Expr& e)
{
    // A bare word arrives as a one-part column name and a quoted one as a string literal. Both are
    // lowercased, so DAY, 'Day' and day match alike.
    if (e.kind == ExprKind::Column && e.parts.size() == 1)
        return toLower(e.parts[0]);
    if (e.kind == ExprKind::Literal && std::holds_alternative<std::string>(e.value))
        return toLower(std::get<std::string>(e.value));
    // Anything else, such as a variable or a computed expression, is a syntax error.
    throw sqlError(Err::Syntax, {"("});
}

// The parts of an object's name as OBJECT_ID takes it: "db.dbo.[T.x]".
std::vector<std::string> splitObjectText(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    bool inBracket = false;
    // Brackets only switch whether a dot splits and are never kept: "db.dbo.[T.x]" gives {db, dbo,
    // T.x}.
    for (char c : text) {
        if (c == '[')
            inBracket = true;
        else if (c == ']')
            inBracket = false;
        else if (c == '.' && !inBracket) {
            parts.push_back(current);
            current.clear();
        } else
            current += c;
    }
    // The last part is always pushed, so empty text gives one empty part and a trailing dot gives
    // an empty last part.
    parts.push_back(current);
    return parts;
}

}  // namespace

void Translator::requireArgs(const Expr& e, std::size_t min, std::size_t max)
{
    // A star counts as a wrong argument count. The message shows "1" when min equals max and "1 to
    // 3" otherwise.
    if (e.star || e.args.size() < min || e.args.size() > max)
        throw sqlError(
            Err::FunctionArgumentCount,
            {e.name, std::to_string(min) + (min == max ? "" : " to " + std::to_string(max))});
    // DISTINCT is refused for every function checked here; the aggregates accept it by not going
    // through this check on valid input.
    if (e.distinct)
        throw sqlError(Err::SyntaxNearKeyword, {"DISTINCT"});
}

std::string Translator::emitFunction(const Expr& e)
{
    // The order decides which emitter claims a name: db_name without arguments is a catalog
    // function, but with arguments it falls through to the session emitter.
    if (auto out = emitAggregate(e))
        return *out;
    if (auto out = emitMappedFunction(e))
        return *out;
    if (auto out = emitRewrittenFunction(e))
        return *out;
    if (auto out = emitDateFunction(e))
        return *out;
    if (auto out = emitCatalogFunction(e))
        return *out;
    if (auto out = emitSessionFunction(e))
        return *out;
    throw sqlError(Err::UnknownFunction, {e.name});
}

std::optional<std::string> Translator::emitAggregate(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "count") {
        if (e.star)
            return "count(*)";
        // requireArgs always throws here because the count is wrong; a valid count(x) skips it and
        // so keeps DISTINCT.
        if (e.args.size() != 1)
            requireArgs(e, 1, 1);
        return std::string("count(") + (e.distinct ? "DISTINCT " : "") + emitExpr(*e.args[0]) + ")";
    }
    if (n == "max" || n == "min" || n == "sum" || n == "avg") {
        // These accept DISTINCT but reject a star or any argument count other than one.
        if (e.star || e.args.size() != 1)
            throw sqlError(Err::FunctionArgumentCount, {n, "1"});
        return n + "(" + (e.distinct ? "DISTINCT " : "") + emitExpr(*e.args[0]) + ")";
    }
    return std::nullopt;
}

// Functions SQLite (or the engine's own SQLite functions) has with the same arguments.
std::optional<std::string> Translator::emitMappedFunction(const Expr& e)
{
    struct Mapped {
        const char* name;
        std::size_t min, max;
        const char* target;
    };
    static const Mapped mapped[] = {
        {"isnull", 2, 2, "ifnull"},
        {"coalesce", 2, 64, "coalesce"},
        {"nullif", 2, 2, "nullif"},
        {"len", 1, 1, "tsql_len"},
        {"substring", 3, 3, "tsql_substring"},
        {"left", 2, 2, "tsql_left"},
        {"right", 2, 2, "tsql_right"},
        {"upper", 1, 1, "upper"},
        {"lower", 1, 1, "lower"},
        {"replicate", 2, 2, "tsql_replicate"},
        {"replace", 3, 3, "tsql_replace"},
        {"charindex", 2, 3, "tsql_charindex"},
        {"getdate", 0, 0, "tsql_getdate"},
        {"abs", 1, 1, "abs"},
        {"round", 2, 2, "round"},
        {"ceiling", 1, 1, "tsql_ceiling"},
        {"floor", 1, 1, "tsql_floor"},
        {"patindex", 2, 2, "tsql_patindex"},
        {"stuff", 4, 4, "tsql_stuff"},
        {"newid", 0, 0, "tsql_newid"},
    };
    // Names are matched in table order, and a match checks the argument count before the arguments
    // are passed on in order under the target name.
    for (const Mapped& m : mapped) {
        if (e.name != m.name)
            continue;
        requireArgs(e, m.min, m.max);
        return std::string(m.target) + "(" + args(e) + ")";
    }
    return std::nullopt;
}

// Functions written as other SQL.
std::optional<std::string> Translator::emitRewrittenFunction(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "ltrim" || n == "rtrim") {
        requireArgs(e, 1, 1);
        // SQLite's two-argument form trims only the characters given, here a single space.
        return n + "(" + emitExpr(*e.args[0]) + ", ' ')";
    }
    if (n == "space") {
        requireArgs(e, 1, 1);
        return "tsql_replicate(' ', " + emitExpr(*e.args[0]) + ")";
    }
    if (n == "datalength") {
        requireArgs(e, 1, 1);
        // Casting to BLOB makes length count bytes rather than characters.
        return "length(CAST(" + emitExpr(*e.args[0]) + " AS BLOB))";
    }
    if (n == "iif") {
        requireArgs(e, 3, 3);
        // IIF's three arguments become a searched CASE.
        return "(CASE WHEN " + emitExpr(*e.args[0]) + " THEN " + emitExpr(*e.args[1]) + " ELSE "
               + emitExpr(*e.args[2]) + " END)";
    }
    if (n == "scope_identity") {
        requireArgs(e, 0, 0);
        // The value is kept in a session variable and read like any @@ variable.
        return emitVariable("@@scope_identity");
    }
    static const std::set<std::string> caught
        = {"error_number", "error_message",   "error_severity", "error_state",
           "error_line",   "error_procedure", "xact_state"};
    if (caught.count(n)) {
        requireArgs(e, 0, 0);
        // Each name reads the session variable "@@" plus the same name, so error_number reads
        // @@error_number.
        return emitVariable("@@" + n);
    }
    return std::nullopt;
}

std::optional<std::string> Translator::emitDateFunction(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "year" || n == "month" || n == "day") {
        requireArgs(e, 1, 1);
        // The part name is embedded as a quoted literal, so YEAR(x) becomes tsql_datepart('year',
        // x).
        return "tsql_datepart('" + n + "', " + emitExpr(*e.args[0]) + ")";
    }
    if (n == "dateadd") {
        requireArgs(e, 3, 3);
        pin(*e.args[0], PinKind::Value);
        // args(e, 1) emits the arguments from the second one on, so the date part is not emitted
        // twice.
        return "tsql_dateadd(" + emitLiteral(datePartName(*e.args[0])) + ", " + args(e, 1) + ")";
    }
    if (n == "datediff" || n == "datepart") {
        requireArgs(e, n == "datediff" ? 3 : 2, n == "datediff" ? 3 : 2);
        pin(*e.args[0], PinKind::Value);
        // The resolver's dateFirst value is added as a trailing literal, fixed when the statement
        // is translated.
        return "tsql_" + n + "(" + emitLiteral(datePartName(*e.args[0])) + ", " + args(e, 1) + ", "
               + emitLiteral(std::int64_t {resolver_.dateFirst()}) + ")";
    }
    return std::nullopt;
}

// DB_NAME(), OBJECT_ID and OBJECT_NAME over the current database's catalog.
std::optional<std::string> Translator::emitCatalogFunction(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "db_name" && e.args.empty())
        return emitLiteral(resolver_.currentDatabase());
    if (n == "object_id") {
        requireArgs(e, 1, 2);
        const Expr& a = *e.args[0];
        // The name must be a constant string because the catalog schema is chosen at translation
        // time.
        if (a.kind != ExprKind::Literal || !std::holds_alternative<std::string>(a.value))
            unsupported("OBJECT_ID with a computed name");
        pin(a, PinKind::Value);
        std::vector<std::string> parts = splitObjectText(std::get<std::string>(a.value));
        std::string schema
            = isTempTable(parts.back())
                  ? std::string(kTempSchema)
                  : resolver_.schemaFor(parts.size() >= 3 ? parts[parts.size() - 3] : "");
        // The sqlite_master rowid serves as the object id, matched by name without regard to case;
        // no match gives NULL.
        return "(SELECT rowid FROM " + quoteIdentifier(schema)
               + ".sqlite_master WHERE type IN ('table', 'view') AND name = "
               + quoteLiteral(parts.back()) + " COLLATE NOCASE)";
    }
    if (n == "object_name") {
        requireArgs(e, 1, 2);
        // Only the default schema's catalog is searched, with the id compared against rowid, as
        // OBJECT_ID produces it.
        return "(SELECT m.name FROM " + quoteIdentifier(resolver_.schemaFor(""))
               + ".sqlite_master AS m WHERE m.rowid = " + emitExpr(*e.args[0])
               + " AND m.type IN ('table', 'view'))";
    }
    return std::nullopt;
}

// Functions the session answers when the statement is translated; their arguments must be
// constants.
std::optional<std::string> Translator::emitSessionFunction(const Expr& e)
{
    static const std::set<std::string> known = {
        "serverproperty", "ident_current",    "ident_seed",         "ident_incr",   "col_length",
        "user_name",      "suser_sname",      "suser_name",         "host_name",    "app_name",
        "db_id",          "is_srvrolemember", "is_member",          "has_dbaccess", "user_id",
        "suser_id",       "db_name",          "databasepropertyex", "host_id",      "schema_name"};
    if (!known.count(e.name))
        return std::nullopt;
    std::vector<Value> values;
    for (const ExprPtr& a : e.args) {
        // Every argument must be a literal, since the answer is computed now and embedded as a
        // constant.
        if (a->kind != ExprKind::Literal)
            unsupported(e.name + " with a computed argument");
        values.push_back(a->value);
    }
    auto value = resolver_.sessionFunction(e.name, values);
    // A function the resolver does not answer is reported as unknown.
    if (!value)
        throw sqlError(Err::UnknownFunction, {e.name});
    return emitLiteral(*value);
}

}  // namespace sqlengine
