// Expressions: one small emitter per kind of expression, reached from emitExpr.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

namespace sqlengine {

std::string Translator::emitExpr(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal: {
        // literalSource_ lets emitLiteral see the node its value came from; it is cleared right
        // after, so emitLiteral calls made elsewhere (for @@version or a date part, say) see no
        // stale node.
        literalSource_ = &e;
        std::string out = emitLiteral(e.value);
        literalSource_ = nullptr;
        return out;
    }
    case ExprKind::Column:
        return emitColumn(e);
    case ExprKind::Variable:
        return emitVariable(e.name);
    case ExprKind::SysVariable:
        return emitSysVariable(e);
    case ExprKind::Unary:
        return emitUnary(e);
    case ExprKind::Binary:
        return emitBinary(e);
    case ExprKind::Function:
        return emitFunction(e);
    case ExprKind::Case:
        return emitCase(e);
    case ExprKind::Cast:
        return emitCast(e);
    case ExprKind::Subquery:
        return "(" + emitSelect(*e.select) + ")";
    case ExprKind::Exists:
        return "(EXISTS (" + emitSelect(*e.select) + "))";
    case ExprKind::InList:
        return emitInList(e);
    case ExprKind::InSelect:
        // Only the tested value gets a collation, so a text value is matched against the
        // subquery's rows as NOCASE while a column keeps its own.
        return "(" + emitExpr(*e.args[0]) + collated(*e.args[0])
               + (e.negated ? " NOT IN (" : " IN (") + emitSelect(*e.select) + "))";
    case ExprKind::Like:
        // The arguments go to tsql_like rather than SQLite's LIKE operator, and NOT wraps the
        // whole call.
        return std::string(e.negated ? "(NOT " : "(") + "tsql_like(" + args(e) + "))";
    case ExprKind::Between:
        return emitBetween(e);
    case ExprKind::IsNull:
        return "(" + emitExpr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    }
    // Any kind without its own case above falls through to a bare NULL.
    return "NULL";
}

// A column keeps its own collation (a derived table's column the one its expression got here);
// any other text takes the instance collation, so that comparisons, IN, DISTINCT, GROUP BY and
// ORDER BY over expressions, literals and variables ignore case and trailing blanks alike.
// Numbers stay bare: a collation on count(*) or max(KeyID) would cost SQLite its shortcuts.
std::string Translator::collated(const Expr& e)
{
    // Example: a varchar column gives "", a string literal or text variable gives " COLLATE
    // NOCASE", and count(*) gives "" because mayBeText rejects it.
    return e.kind == ExprKind::Column || !mayBeText(e) ? "" : " COLLATE NOCASE";
}

std::string Translator::emitCompare(const Expr& e)
{
    // Each side is emitted against the other, so emitOperand can convert text to a date type found
    // on the opposite side.
    std::string a = emitOperand(*e.args[0], *e.args[1]);
    std::string b = emitOperand(*e.args[1], *e.args[0]);
    // Text without a column on either side still compares as the instance collation does.
    bool hasColumn = e.args[0]->kind == ExprKind::Column || e.args[1]->kind == ExprKind::Column;
    if (!hasColumn)
        b = "(" + b + ") COLLATE NOCASE";
    return "(" + a + " " + e.name + " " + b + ")";
}

std::string Translator::emitColumn(const Expr& e)
{
    std::vector<std::string> parts;
    // Empty parts, as in db..T, are dropped before the name is built.
    for (const auto& p : e.parts)
        if (!p.empty())
            parts.push_back(p);
    if (parts.empty())
        throw sqlError(Err::EmptyName);
    // current_timestamp is only the function when it is the sole original part, so
    // t.current_timestamp stays a column.
    if (e.parts.size() == 1 && equalsIgnoreCase(parts[0], "current_timestamp"))
        return "tsql_getdate()";
    if (parts.size() == 1)
        return quoteIdentifier(parts[0]);
    // Longer names keep their last two parts: {db, "", T, col} filters to {db, T, col} and emits
    // "T"."col".
    return quoteIdentifier(parts[parts.size() - 2]) + "." + quoteIdentifier(parts.back());
}

std::string Translator::emitSysVariable(const Expr& e)
{
    // @@version is answered at translation time as a fixed text literal, while every other system
    // variable is read as a variable.
    if (e.name == "@@version")
        return emitLiteral(std::string("Embedded SQL engine - 8.00.2039 (SQLite storage)"));
    return emitVariable(e.name);
}

std::string Translator::emitUnary(const Expr& e)
{
    if (e.name == "not")
        return "(NOT " + emitExpr(*e.args[0]) + ")";
    // Other unary operators are written as prefixes, so "-" on x becomes (-x).
    return "(" + e.name + emitExpr(*e.args[0]) + ")";
}

std::string Translator::emitBinary(const Expr& e)
{
    const std::string& op = e.name;
    if (op == "and" || op == "or")
        return "(" + emitExpr(*e.args[0]) + (op == "and" ? " AND " : " OR ") + emitExpr(*e.args[1])
               + ")";
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
        return emitCompare(e);
    if (op == "+")
        return emitAddChain(e);
    if (op == "/")
        return "tsql_div(" + args(e) + ")";
    if (op == "%")
        return "tsql_mod(" + args(e) + ")";
    if (op == "^") {
        std::string a = emitExpr(*e.args[0]), b = emitExpr(*e.args[1]);
        // (a | b) - (a & b) gives a XOR b for integers: 6 and 3 give 7 - 2 = 5. Each operand's SQL
        // appears twice, so it is evaluated twice.
        return "((" + a + " | " + b + ") - (" + a + " & " + b + "))";
    }
    return "(" + emitExpr(*e.args[0]) + " " + op + " " + emitExpr(*e.args[1]) + ")";
}

// The left-leaning chain of "+" becomes calls of at most 100 terms each: SQLite limits nesting,
// not arguments.
std::string Translator::emitAddChain(const Expr& e)
{
    std::vector<const Expr*> terms;
    const Expr* node = &e;
    // Only the left child is followed; a "+" on the right side becomes a single term, which
    // emitExpr handles on its own.
    while (node->kind == ExprKind::Binary && node->name == "+") {
        terms.push_back(node->args[1].get());
        node = node->args[0].get();
    }
    terms.push_back(node);
    std::string out;
    std::size_t inCall = 0;
    // Terms were collected from right to left, so reversing them yields a, b, c, d for ((a + b) +
    // c) + d.
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        if (inCall == 0)
            out = "tsql_add(" + (out.empty() ? std::string() : out + ", ");
        else
            out += ", ";
        out += emitExpr(**it);
        if (++inCall == 100) {
            out += ")";
            inCall = 0;
        }
    }
    // When the count is a multiple of 100, the last call is already closed.
    return inCall ? out + ")" : out;
}

std::string Translator::emitCase(const Expr& e)
{
    std::string out = "CASE";
    std::size_t i = 0;
    if (e.hasOperand) {
        // The operand gets a collation, so its WHEN comparisons over text ignore case.
        out += " " + emitExpr(*e.args[i]) + collated(*e.args[i]);
        ++i;
    }
    // Example: an operand, two pairs and an ELSE make 6 args. pairsEnd is 5, the pairs start at 1
    // and 3, and the ELSE is args[5].
    std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (; i + 1 < pairsEnd; i += 2)
        out += " WHEN " + emitExpr(*e.args[i]) + " THEN " + emitExpr(*e.args[i + 1]);
    if (e.hasElse)
        out += " ELSE " + emitExpr(*e.args.back());
    return out + " END";
}

std::string Translator::emitCast(const Expr& e)
{
    // The target type is resolved against the default schema.
    SqlType t = resolveType(e.type, LengthContext::Cast, resolver_.schemaFor(""));
    std::string value = emitExpr(*e.args[0]);
    // A style argument only counts when a date is converted to text; otherwise the second argument
    // is not emitted.
    auto source = e.args.size() > 1 && t.isText() ? dateTypeOf(*e.args[0]) : std::nullopt;
    if (source)  // CONVERT(varchar, date, style)
        value = "tsql_datestyle(" + value + ", " + emitExpr(*e.args[1]) + ")";
    return "tsql_cast(" + value + ", " + quoteLiteral(t.encode()) + ")";
}

std::string Translator::emitInList(const Expr& e)
{
    std::string out
        = "(" + emitExpr(*e.args[0]) + collated(*e.args[0]) + (e.negated ? " NOT IN (" : " IN (");
    for (std::size_t i = 1; i < e.args.size(); ++i)
        out += (i > 1 ? ", " : "") + emitOperand(*e.args[i], *e.args[0]);
    return out + "))";
}

std::string Translator::emitBetween(const Expr& e)
{
    const Expr& value = *e.args[0];
    std::string a
        = emitOperand(value, dateTypeOf(*e.args[1]) ? *e.args[1] : *e.args[2]) + collated(value);
    std::string low = emitOperand(*e.args[1], value);
    std::string high = emitOperand(*e.args[2], value);
    return "(" + a + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + low + " AND " + high + ")";
}

}  // namespace sqlengine
