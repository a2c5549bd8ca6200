// What the translator knows of an expression's type before it runs: enough to compare dates,
// which are stored as text, with texts the way SQL Server's type precedence does.
#include "sqlengine/Translator.h"

#include "sqlengine/Lexer.h"

#include <set>

namespace sqlengine {

namespace {

bool isDate(const SqlType& t)
{
    // Only datetime and smalldatetime count as dates.
    return t.cls == TypeClass::DateTime || t.cls == TypeClass::SmallDateTime;
}

std::optional<SqlType>
findColumn(const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns,
           const std::string& name, bool& found)
{
    // found tells a listed column of unknown type apart from a missing one, since both return
    // nullopt.
    for (const auto& [column, type] : columns)
        if (equalsIgnoreCase(column, name)) {
            found = true;
            return type;
        }
    found = false;
    return std::nullopt;
}

}  // namespace

// Pushes one scope for a FROM list, with an optional target table placed first.
Translator::ScopeGuard::ScopeGuard(Translator& t, const std::vector<TableRef>& refs,
                                   const ObjectName* target)
    : t_(t)
{
    std::vector<ScopeTable> scope;
    // A target table comes first in the scope, under its own name.
    if (target)
        scope.push_back(ScopeTable {target->name, *target, false});
    for (const TableRef& ref : refs) {
        ScopeTable entry;
        // A derived table has no table reference, so its columns cannot be looked up.
        entry.derived = !ref.table;
        if (ref.table)
            entry.table = *ref.table;
        // An alias names the entry; without one, a base table uses its table name.
        entry.name = ref.alias.empty() && ref.table ? ref.table->name : ref.alias;
        scope.push_back(std::move(entry));
    }
    // The new scope becomes the innermost one, since columnType searches from the last pushed.
    t_.scopes_.push_back(std::move(scope));
}

std::optional<SqlType> Translator::columnType(const Expr& e)
{
    std::vector<std::string> parts;
    for (const auto& p : e.parts)
        if (!p.empty())
            parts.push_back(p);
    if (parts.empty())
        return std::nullopt;
    const std::string& column = parts.back();
    const std::string qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    // Scopes are searched innermost first, so a name in a subquery resolves against its own FROM
    // before the outer ones.
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        bool unknownColumns = false;
        for (const ScopeTable& table : *scope) {
            // A qualifier must match the entry's alias or table name, ignoring case.
            if (!qualifier.empty() && !equalsIgnoreCase(table.name, qualifier))
                continue;
            if (table.derived) {
                // A qualified column of a derived table is unknown.
                if (!qualifier.empty())
                    return std::nullopt;
                unknownColumns = true;
                continue;
            }
            bool found = false;
            auto type = findColumn(resolver_.columnsOf(schemaOf(table.table), table.table.name),
                                   column, found);
            // A qualified name stops at its table even when the column is missing, while an
            // unqualified one goes on to the next table.
            if (found || !qualifier.empty())
                return type;
        }
        // An unqualified name that a derived table may hold is not looked for further out.
        if (unknownColumns)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SqlType> Translator::typeOf(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal:
        // Only string literals have a known type here; numbers and NULL stay unknown.
        if (std::holds_alternative<std::string>(e.value))
            return makeType(TypeClass::Text, "varchar");
        return std::nullopt;
    case ExprKind::Column:
        // current_timestamp standing alone is the datetime function, as in emitColumn.
        if (e.parts.size() == 1 && equalsIgnoreCase(e.parts[0], "current_timestamp"))
            return makeType(TypeClass::DateTime, "datetime");
        return columnType(e);
    case ExprKind::Variable:
        return resolver_.variableType(e.name);
    case ExprKind::Function:
        if (e.name == "getdate")
            return makeType(TypeClass::DateTime, "datetime");
        if (e.name == "newid")
            return makeType(TypeClass::Guid, "uniqueidentifier");
        // These take their first argument's type.
        if ((e.name == "isnull" || e.name == "coalesce" || e.name == "max" || e.name == "min")
            && !e.star && !e.args.empty())
            return typeOf(*e.args[0]);
        return std::nullopt;
    case ExprKind::Cast:
        return resolveType(e.type, LengthContext::Cast, resolver_.schemaFor(""));
    case ExprKind::Subquery: {
        const Select& sel = *e.select;
        // A subquery with no items, or whose first item is a star, is untyped.
        if (sel.items.empty() || !sel.items[0].expr)
            return std::nullopt;
        // The subquery's own FROM is in scope while its first item is typed.
        ScopeGuard scope(*this, sel.from);
        return typeOf(*sel.items[0].expr);
    }
    default:
        return std::nullopt;
    }
}

bool Translator::mayBeText(const Expr& e)
{
    static const std::set<std::string> numeric
        = {"count", "count_big", "sum", "avg", "len",   "datalength", "charindex",
           "year",  "month",     "day", "abs", "round", "object_id"};
    auto textOrUnknown = [&] {
        auto t = typeOf(e);
        // Unknown counts as possibly text, so a collation is added when in doubt.
        return !t || t->isText();
    };
    if (isPredicate(e.kind))
        return false;
    switch (e.kind) {
    case ExprKind::Literal:
        return std::holds_alternative<std::string>(e.value);
    case ExprKind::SysVariable:
        return e.name == "@@version" || e.name == "@@servername";
    case ExprKind::Function:
        // The listed functions return numbers; any other function counts as text unless its type
        // is known to be something else.
        return !numeric.count(e.name) && textOrUnknown();
    case ExprKind::Binary:
        // Only "+" can concatenate, so other binary operators count as not text.
        return e.name == "+" && (mayBeText(*e.args[0]) || mayBeText(*e.args[1]));
    case ExprKind::Unary:
        return false;
    case ExprKind::Column:
    case ExprKind::Variable:
    case ExprKind::Cast:
    case ExprKind::Subquery:
        return textOrUnknown();
    default:
        // Any remaining kind, such as CASE, counts as possibly text.
        return true;
    }
}

std::optional<SqlType> Translator::dateTypeOf(const Expr& e)
{
    auto t = typeOf(e);
    if (t && isDate(*t))
        return t;
    return std::nullopt;
}

bool Translator::isTextOperand(const Expr& e)
{
    if (e.kind == ExprKind::Variable) {
        auto t = resolver_.variableType(e.name);
        // A variable of unknown type counts as text, while any other expression must be known to
        // be text.
        return !t || t->isText();
    }
    auto t = typeOf(e);
    return t && t->isText();
}

std::string Translator::emitOperand(const Expr& e, const Expr& other)
{
    auto otherDate = dateTypeOf(other);
    // Nothing is converted unless the other side is a date.
    if (!otherDate)
        return emitExpr(e);
    bool convert = isTextOperand(e);
    if (!convert && otherDate->cls == TypeClass::DateTime) {
        // smalldatetime keeps no milliseconds in its text; against datetime it widens first.
        auto own = dateTypeOf(e);
        convert = own && own->cls == TypeClass::SmallDateTime;
    }
    if (!convert)
        return emitExpr(e);
    // Example: a string literal compared with a datetime column is wrapped in tsql_cast with the
    // column's encoded type.
    return "tsql_cast(" + emitExpr(e) + ", " + quoteLiteral(otherDate->encode()) + ")";
}

}  // namespace sqlengine
