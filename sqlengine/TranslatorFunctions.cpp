// Built-in functions beyond the first set: dates, numbers, texts, and what the session or the
// server answers (SERVERPROPERTY, IDENT_CURRENT, USER_NAME, ...).
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

#include <set>

namespace sqlengine {

namespace {

[[noreturn]] void unsupported(const std::string& what)
{
    throw sqlError(Err::Unsupported, {what});
}

// The date part of DATEADD/DATEDIFF/DATEPART, written as a bare word (day, mm, ...).
std::string datePartName(const Expr& e)
{
    if (e.kind == ExprKind::Column && e.parts.size() == 1)
        return toLower(e.parts[0]);
    if (e.kind == ExprKind::Literal && std::holds_alternative<std::string>(e.value))
        return toLower(std::get<std::string>(e.value));
    throw sqlError(Err::Syntax, {"("});
}

}  // namespace

std::optional<std::string> Translator::emitMoreFunction(const Expr& e)
{
    const std::string& n = e.name;
    if (n == "scope_identity") {
        requireArgs(e, 0, 0);
        return emitVariable("@@scope_identity");
    }
    static const std::set<std::string> caught
        = {"error_number", "error_message", "error_severity", "error_state",
           "error_line",   "error_procedure", "xact_state"};
    if (caught.count(n)) {
        requireArgs(e, 0, 0);
        return emitVariable("@@" + n);
    }
    if (n == "iif") {
        requireArgs(e, 3, 3);
        return "(CASE WHEN " + emitExpr(*e.args[0]) + " THEN " + emitExpr(*e.args[1]) + " ELSE "
               + emitExpr(*e.args[2]) + " END)";
    }
    struct Simple {
        const char* name;
        std::size_t min, max;
        const char* target;
    };
    static const Simple simple[] = {
        {"ceiling", 1, 1, "tsql_ceiling"}, {"floor", 1, 1, "tsql_floor"},
        {"patindex", 2, 2, "tsql_patindex"}, {"stuff", 4, 4, "tsql_stuff"},
        {"newid", 0, 0, "tsql_newid"},
    };
    for (const Simple& s : simple) {
        if (n != s.name)
            continue;
        requireArgs(e, s.min, s.max);
        return std::string(s.target) + "(" + args(e) + ")";
    }
    if (n == "dateadd") {
        requireArgs(e, 3, 3);
        return "tsql_dateadd(" + emitLiteral(datePartName(*e.args[0])) + ", " + args(e, 1) + ")";
    }
    if (n == "datediff") {
        requireArgs(e, 3, 3);
        return "tsql_datediff(" + emitLiteral(datePartName(*e.args[0])) + ", " + args(e, 1) + ", "
               + emitLiteral(std::int64_t {resolver_.dateFirst()}) + ")";
    }
    if (n == "datepart") {
        requireArgs(e, 2, 2);
        return "tsql_datepart(" + emitLiteral(datePartName(*e.args[0])) + ", " + args(e, 1) + ", "
               + emitLiteral(std::int64_t {resolver_.dateFirst()}) + ")";
    }
    if (n == "object_name") {
        requireArgs(e, 1, 2);
        return "(SELECT m.name FROM " + quoteIdentifier(resolver_.schemaFor("")) + ".sqlite_master AS m WHERE m.rowid = "
               + emitExpr(*e.args[0]) + " AND m.type IN ('table', 'view'))";
    }
    return emitSessionFunction(e);
}

// Functions the session answers when the statement is translated; their arguments must be
// constants.
std::optional<std::string> Translator::emitSessionFunction(const Expr& e)
{
    static const std::set<std::string> known
        = {"serverproperty", "ident_current", "ident_seed", "ident_incr", "col_length",
           "user_name",      "suser_sname",   "suser_name", "host_name",  "app_name",
           "db_id",          "is_srvrolemember", "is_member", "has_dbaccess", "user_id",
           "suser_id",       "db_name",       "databasepropertyex", "host_id", "schema_name"};
    if (!known.count(e.name))
        return std::nullopt;
    std::vector<Value> values;
    for (const ExprPtr& a : e.args) {
        if (a->kind != ExprKind::Literal)
            unsupported(e.name + " with a computed argument");
        values.push_back(a->value);
    }
    auto value = resolver_.sessionFunction(e.name, values);
    if (!value)
        throw sqlError(Err::UnknownFunction, {e.name});
    return emitLiteral(*value);
}

}  // namespace sqlengine
