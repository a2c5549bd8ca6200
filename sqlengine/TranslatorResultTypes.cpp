// The SQL Server type of each column a query returns, as far as the translator can tell before
// it runs, for the description a client receives ahead of the rows.
#include "sqlengine/Translator.h"

#include "sqlengine/Lexer.h"

#include <set>

namespace sqlengine {

namespace {

// A system type the engine knows by that name.
SqlType named(const char* name, int length = -1, int scale = -1)
{
    TypeName t {name, length, scale};
    // An unknown name falls back to plain varchar.
    return systemType(t, LengthContext::Declaration).value_or(makeType(TypeClass::Text, "varchar"));
}

SqlType notNull(SqlType t)
{
    // The nullable field is optional: false marks a type known never to be NULL, and an unset
    // value means unknown.
    t.nullable = false;
    return t;
}

// Rank in SQL Server's type precedence among numbers (higher wins).
int numericRank(const SqlType& t)
{
    switch (t.cls) {
    case TypeClass::Float:
        return 6;
    case TypeClass::Decimal:
        return 5;
    case TypeClass::Integer:
        // Among integers, bigint ranks above int, which ranks above smallint; any other name, such
        // as tinyint, ranks 1.
        return t.name == "bigint" ? 4 : t.name == "int" ? 3 : t.name == "smallint" ? 2 : 1;
    case TypeClass::Bit:
        return 0;
    default:
        return -1;
    }
}

std::optional<SqlType> sysVariableType(const std::string& name)
{
    if (name == "@@version")
        return notNull(named("nvarchar", 300));
    if (name == "@@servername" || name == "@@language")
        return named("nvarchar", 128);
    if (name == "@@spid" || name == "@@max_precision" || name == "@@datefirst")
        return notNull(named(name == "@@spid" ? "smallint" : "tinyint"));
    if (name == "@@identity")
        return named("numeric", 38, 0);
    if (name == "@@options" || name == "@@textsize")
        return notNull(named("int"));
    // Any other system variable is taken as a non-null int.
    return notNull(named("int"));
}

}  // namespace

std::optional<SqlType> literalType(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return notNull(named("varchar", std::max<int>(1, static_cast<int>(s->size()))));
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return notNull(named(*i >= INT32_MIN && *i <= INT32_MAX ? "int" : "bigint"));
    if (std::holds_alternative<double>(v))
        return notNull(named("float"));
    if (const auto* b = std::get_if<Blob>(&v))
        return notNull(named("varbinary", std::max<int>(1, static_cast<int>(b->bytes.size()))));
    // Any other value, such as NULL, is a nullable int.
    return named("int");
}

std::optional<SqlType> Translator::resultType(const Expr& e)
{
    // Comparisons and other predicates are described as int.
    if (isPredicate(e.kind))
        return named("int");
    switch (e.kind) {
    case ExprKind::Literal:
        pin(e, PinKind::Type);
        return literalType(e.value);
    case ExprKind::SysVariable:
        return sysVariableType(e.name);
    case ExprKind::Unary:
        // A sign keeps its operand's type.
        return resultType(*e.args[0]);
    case ExprKind::Binary:
        return binaryResultType(e);
    case ExprKind::Case:
        return caseResultType(e);
    case ExprKind::Function:
        return functionResultType(e);
    default:
        return typeOf(e);
    }
}

std::optional<SqlType> Translator::binaryResultType(const Expr& e)
{
    static const std::set<std::string> arithmetic = {"+", "-", "*", "/", "%"};
    // Any other binary operator, such as AND or a comparison, is described as int.
    if (!arithmetic.count(e.name))
        return named("int");
    auto left = resultType(*e.args[0]);
    auto right = resultType(*e.args[1]);
    if (!left || !right)
        return std::nullopt;
    if (e.name == "+" && left->isText() && right->isText()) {
        // Lengths add, with -2 standing for unknown or max: varchar(10) + nvarchar(5) gives
        // nvarchar(15), and a sum over 8000 gives -2.
        int length = left->length < 0 || right->length < 0 ? -2 : left->length + right->length;
        // Either side whose type name starts with n makes the result wide.
        bool wide = left->name[0] == 'n' || right->name[0] == 'n';
        SqlType t = named(wide ? "nvarchar" : "varchar", length > 8000 ? -2 : length);
        if (left->nullable == false && right->nullable == false)
            t.nullable = false;
        return t;
    }
    // A date, or text mixed with a number, leaves the type unknown.
    if (numericRank(*left) < 0 || numericRank(*right) < 0)
        return std::nullopt;
    // The higher rank wins, with ties going to the left: int + bigint gives bigint, and bit + bit
    // becomes int.
    SqlType t = numericRank(*left) >= numericRank(*right) ? *left : *right;
    if (t.cls == TypeClass::Bit)
        t = named("int");
    t.nullable
        = left->nullable == false && right->nullable == false ? std::optional(false) : std::nullopt;
    return t;
}

std::optional<SqlType> Translator::caseResultType(const Expr& e)
{
    // args: [operand] when, then, ..., [else]; the first result names the type
    std::size_t first = e.hasOperand ? 2 : 1;
    if (first >= e.args.size())
        return std::nullopt;
    auto t = resultType(*e.args[first]);
    if (t)
        t->nullable = std::nullopt;
    return t;
}

std::optional<SqlType> Translator::functionResultType(const Expr& e)
{
    static const std::set<std::string> integers
        = {"len", "datalength", "charindex", "patindex",  "year",  "month",
           "day", "datediff",   "datepart",  "object_id", "db_id", "col_length"};
    static const std::set<std::string> sameAsFirst
        = {"upper",   "lower", "ltrim",  "rtrim",    "left",    "right", "substring",
           "replace", "stuff", "abs",    "round",    "ceiling", "floor", "sum",
           "max",     "min",   "isnull", "coalesce", "nullif"};
    static const std::set<std::string> names
        = {"db_name", "object_name", "user_name", "suser_sname", "host_name", "suser_name"};
    const std::string& n = e.name;
    if (n == "count")
        return notNull(named("int"));
    if (n == "count_big")
        return notNull(named("bigint"));
    if (integers.count(n))
        return named("int");
    if (names.count(n))
        return named("nvarchar", 128);
    if (n == "getdate" || n == "dateadd")
        return named("datetime");
    if (n == "newid")
        return notNull(named("uniqueidentifier"));
    if (n == "avg" && !e.args.empty()) {
        auto t = resultType(*e.args[0]);
        // AVG over any integer type is described as int.
        if (t && t->cls == TypeClass::Integer)
            return named("int");
        return t;
    }
    if (sameAsFirst.count(n) && !e.args.empty()) {
        auto t = resultType(*e.args[0]);
        // Only ISNULL and COALESCE keep their first argument's nullability; for the others it is
        // set to unknown.
        if (t && n != "isnull" && n != "coalesce")
            t->nullable = std::nullopt;
        return t;
    }
    // Any other function falls back to what typeOf knows.
    return typeOf(e);
}

std::vector<std::optional<SqlType>> Translator::resultTypes(const Select& sel)
{
    std::vector<std::optional<SqlType>> types;
    // The FROM tables stay in scope while the items are typed, so their columns resolve.
    ScopeGuard scope(*this, sel.from);
    for (const SelectItem& item : sel.items) {
        if (!item.expr)
            return {};  // a star: the statement's own column declarations tell
        types.push_back(resultType(*item.expr));
    }
    return types;
}

}  // namespace sqlengine
