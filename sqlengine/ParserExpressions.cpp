// Expressions, from OR down to literals, names and calls.
#include "sqlengine/ParserRules.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

namespace sqlengine {

// expression := orExpr
ExprPtr Parser::expression()
{
    // Each call holds a DepthGuard on depth_, as notExpr, unary and primary do, which are the
    // points where the grammar recurses into itself.
    DepthGuard guard(depth_);
    return orExpr();
}

// The node's height is one more than its taller operand. Operator chains such as a+b+c are built
// by loops rather than by recursion, so they never pass through the depth guard, and the height
// cap of four times kMaxDepth is what stops a long chain with NestedTooDeeply.
ExprPtr Parser::binary(const std::string& op, ExprPtr a, ExprPtr b)
{
    auto e = std::make_unique<Expr>(ExprKind::Binary);
    e->height = 1 + std::max(a->height, b->height);
    if (e->height > kMaxDepth * 4)
        throw sqlError(Err::NestedTooDeeply);
    e->name = op;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// orExpr := andExpr (OR andExpr)*
ExprPtr Parser::orExpr()
{
    ExprPtr left = andExpr();
    // Left-associative: "a OR b OR c" becomes or(or(a, b), c).
    while (acceptWord("or"))
        left = binary("or", std::move(left), andExpr());
    return left;
}

// andExpr := notExpr (AND notExpr)*
ExprPtr Parser::andExpr()
{
    ExprPtr left = notExpr();
    while (acceptWord("and"))
        left = binary("and", std::move(left), notExpr());
    return left;
}

// notExpr := NOT notExpr | predicate
ExprPtr Parser::notExpr()
{
    // NOT binds looser than comparisons but tighter than AND, and it recurses, so "NOT NOT x"
    // nests two Unary nodes.
    if (acceptWord("not")) {
        DepthGuard guard(depth_);
        auto e = std::make_unique<Expr>(ExprKind::Unary);
        e->name = "not";
        e->args.push_back(notExpr());
        return e;
    }
    return predicate();
}

// predicate := EXISTS '(' select ')' | additive [compareOp additive | [NOT] IN '(' select |
// expr, ... ')' | [NOT] LIKE additive | [NOT] BETWEEN additive AND additive | IS [NOT] NULL]
ExprPtr Parser::predicate()
{
    // EXISTS is tested before any operand is parsed, since it takes no left-hand side.
    if (isWord("exists")) {
        ++pos_;
        expectSymbol("(");
        auto e = std::make_unique<Expr>(ExprKind::Exists);
        e->select = select();
        expectSymbol(")");
        return e;
    }
    ExprPtr left = additive();
    static const std::set<std::string> comparisons = {"=", "<>", "<", ">", "<=", ">="};
    // At most one comparison is read, so in "a = b = c" the second "=" is left for the caller.
    if (peek().kind == TokenKind::Symbol && comparisons.count(peek().text)) {
        std::string op = tokens_[pos_++].text;
        // ALL, ANY or SOME right after the operator is rejected.
        if (isWord("all") || isWord("any") || isWord("some"))
            unsupported("ALL/ANY/SOME comparisons");
        return binary(op, std::move(left), additive());
    }
    bool negated = false;
    // NOT is consumed here only when IN, LIKE or BETWEEN follows it, and any other NOT is left
    // untouched.
    if (isWord("not") && (isWord("in", 1) || isWord("like", 1) || isWord("between", 1))) {
        ++pos_;
        negated = true;
    }
    if (acceptWord("in")) {
        expectSymbol("(");
        ExprPtr e;
        // IN followed by SELECT is a subquery; otherwise it is a value list with the left operand
        // as args[0], e.g. "x IN (1, 2)" gives args x, 1, 2.
        if (isWord("select")) {
            e = std::make_unique<Expr>(ExprKind::InSelect);
            e->args.push_back(std::move(left));
            e->select = select();
        } else {
            e = std::make_unique<Expr>(ExprKind::InList);
            e->args.push_back(std::move(left));
            do
                e->args.push_back(expression());
            while (acceptSymbol(","));
        }
        expectSymbol(")");
        e->negated = negated;
        return e;
    }
    if (acceptWord("like")) {
        auto e = std::make_unique<Expr>(ExprKind::Like);
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        if (isWord("escape"))
            unsupported("LIKE ... ESCAPE");
        e->negated = negated;
        return e;
    }
    if (acceptWord("between")) {
        auto e = std::make_unique<Expr>(ExprKind::Between);
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        expectWord("and");
        e->args.push_back(additive());
        e->negated = negated;
        return e;
    }
    if (negated)
        fail();
    if (acceptWord("is")) {
        auto e = std::make_unique<Expr>(ExprKind::IsNull);
        // "IS NOT NULL" sets negated, and the operand becomes the single arg.
        e->negated = acceptWord("not");
        expectWord("null");
        e->args.push_back(std::move(left));
        return e;
    }
    return left;
}

// additive := multiplicative ((+ | - | & | '|' | ^) multiplicative)*
ExprPtr Parser::additive()
{
    ExprPtr left = multiplicative();
    // Plus, minus and the bitwise & | ^ share one precedence level and group from left to right:
    // "1 - 2 + 3" is (1 - 2) + 3.
    while (isSymbol("+") || isSymbol("-") || isSymbol("&") || isSymbol("|") || isSymbol("^")) {
        std::string op = tokens_[pos_++].text;
        left = binary(op, std::move(left), multiplicative());
    }
    return left;
}

// multiplicative := unary ((* | / | %) unary)*
ExprPtr Parser::multiplicative()
{
    ExprPtr left = unary();
    while (isSymbol("*") || isSymbol("/") || isSymbol("%")) {
        std::string op = tokens_[pos_++].text;
        left = binary(op, std::move(left), unary());
    }
    return left;
}

// unary := (- | + | ~) unary | primary
ExprPtr Parser::unary()
{
    if (isSymbol("-") || isSymbol("+") || isSymbol("~")) {
        DepthGuard guard(depth_);
        std::string op = tokens_[pos_++].text;
        ExprPtr operand = unary();
        // A minus before a numeric literal folds into it: "-5" becomes the literal -5, and
        // noteNegated records the fold. A value negateNumber refuses, or any operand that isn't a
        // literal, keeps a Unary node.
        if (op == "-" && operand->kind == ExprKind::Literal && negateNumber(operand->value)) {
            noteNegated(*operand);
            return operand;
        }
        // A unary plus is dropped and leaves the operand as it is.
        if (op == "+")
            return operand;
        auto e = std::make_unique<Expr>(ExprKind::Unary);
        e->name = op;
        e->args.push_back(std::move(operand));
        return e;
    }
    return primary();
}

ExprPtr Parser::literal(Value v)
{
    auto e = std::make_unique<Expr>(ExprKind::Literal);
    e->value = std::move(v);
    return e;
}

namespace {

// Text with no '.', 'e' or 'E' is tried as an int64 first: "42" gives 42. Text like "1.5", "1e3",
// or an integer too large for int64 such as 9223372036854775808, is parsed as a double. Text that
// stod rejects, e.g. "1e999", raises ArithmeticOverflow.
Value numberValue(const std::string& text)
{
    bool integral = text.find_first_of(".eE") == std::string::npos;
    if (integral) {
        std::int64_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size())
            return v;
    }
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        throw sqlError(Err::ArithmeticOverflow, {"expression", "numeric"});
    }
}

// Digits are read two at a time, and an odd count gets a leading '0': for text ABC the pairs are
// 0A and BC.
Value binaryValue(const std::string& hex)
{
    Blob b;
    std::string digits = hex.size() % 2 ? "0" + hex : hex;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        b.bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace

bool negateNumber(Value& v)
{
    // INT64_MIN has no positive int64 counterpart, so it is refused and left unchanged.
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        if (*i == INT64_MIN)
            return false;
        *i = -*i;
        return true;
    }
    if (auto* d = std::get_if<double>(&v)) {
        *d = -*d;
        return true;
    }
    return false;
}

Value literalValue(const Token& t)
{
    if (t.kind == TokenKind::Number)
        return numberValue(t.text);
    if (t.kind == TokenKind::Binary)
        return binaryValue(t.text);
    // String and N-string tokens both yield their text; the kind of quote is not kept in the
    // value.
    return t.text;
}

// primary := number | string | 0xhex | @var | @@name | '(' select ')' | '(' expr ')' | NULL |
// caseExpr | castExpr | convertExpr | nameOrCall
ExprPtr Parser::primary()
{
    DepthGuard guard(depth_);
    // A copy of the current token, taken before pos_ moves.
    const Token t = peek();
    switch (t.kind) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::NString:
    case TokenKind::Binary: {
        ExprPtr e = literal(literalValue(t));
        // The token index is recorded before pos_ advances, so the literal can later be tied back
        // to that token.
        noteLiteral(*e, pos_++);
        return e;
    }
    case TokenKind::Variable: {
        ++pos_;
        auto e = std::make_unique<Expr>(ExprKind::Variable);
        e->name = t.text;
        return e;
    }
    case TokenKind::SysVariable: {
        ++pos_;
        auto e = std::make_unique<Expr>(ExprKind::SysVariable);
        e->name = toLower(t.text);
        return e;
    }
    case TokenKind::Symbol:
        if (t.text == "(") {
            ++pos_;
            ExprPtr e;
            if (isWord("select")) {
                e = std::make_unique<Expr>(ExprKind::Subquery);
                e->select = select();
            } else {
                e = expression();
            }
            expectSymbol(")");
            return e;
        }
        fail();
    case TokenKind::Word:
        // NULL is a literal that holds std::monostate.
        if (equalsIgnoreCase(t.text, "null")) {
            ++pos_;
            return literal(std::monostate {});
        }
        if (equalsIgnoreCase(t.text, "case"))
            return caseExpr();
        // CAST and CONVERT get their own syntax only when "(" follows; otherwise they go on to the
        // reserved-word check and name handling.
        if (equalsIgnoreCase(t.text, "cast") && isSymbol("(", 1))
            return castExpr();
        if (equalsIgnoreCase(t.text, "convert") && isSymbol("(", 1))
            return convertExpr();
        // A reserved word can't start a primary, except LEFT or RIGHT followed by "(", which are
        // read as function calls.
        if (isReserved(t)
            && !(isSymbol("(", 1)
                 && (equalsIgnoreCase(t.text, "left") || equalsIgnoreCase(t.text, "right"))))
            fail();
        [[fallthrough]];
    case TokenKind::QuotedName:
        return nameOrCall();
    default:
        fail();
    }
}

// nameOrCall := word '(' [* | [DISTINCT|ALL] expr, ...] ')' | multiPartName
ExprPtr Parser::nameOrCall()
{
    // Only a plain word directly before "(" is a call; a quoted name or a dotted name followed by
    // "(" is read as a column and then rejected as a user-defined function.
    if (peek().kind == TokenKind::Word && isSymbol("(", 1)) {
        auto e = std::make_unique<Expr>(ExprKind::Function);
        e->name = toLower(tokens_[pos_].text);
        // Skips the function name and its "(".
        pos_ += 2;
        // "f(*)" sets star, and "f()" leaves args empty.
        if (acceptSymbol("*")) {
            e->star = true;
        } else if (!isSymbol(")")) {
            if (acceptWord("distinct"))
                e->distinct = true;
            else
                acceptWord("all");
            do
                e->args.push_back(expression());
            while (acceptSymbol(","));
        }
        expectSymbol(")");
        if (isWord("over"))
            unsupported("window functions");
        return e;
    }
    auto e = std::make_unique<Expr>(ExprKind::Column);
    e->parts = multiPartName();
    if (isSymbol("("))
        unsupported("user-defined functions");
    return e;
}

// caseExpr := CASE [expr] (WHEN expr THEN expr)+ [ELSE expr] END
ExprPtr Parser::caseExpr()
{
    expectWord("case");
    auto e = std::make_unique<Expr>(ExprKind::Case);
    // When the next word isn't WHEN, CASE has an operand. args then holds the optional operand,
    // the WHEN/THEN pairs and the optional ELSE, in that order: "CASE x WHEN 1 THEN 'a' ELSE 'b'
    // END" gives x, 1, 'a', 'b', with hasOperand and hasElse set.
    if (!isWord("when")) {
        e->hasOperand = true;
        e->args.push_back(expression());
    }
    // At least one WHEN is required.
    if (!isWord("when"))
        fail();
    while (acceptWord("when")) {
        e->args.push_back(expression());
        expectWord("then");
        e->args.push_back(expression());
    }
    if (acceptWord("else")) {
        e->hasElse = true;
        e->args.push_back(expression());
    }
    expectWord("end");
    return e;
}

// castExpr := CAST '(' expr AS typeName ')'
ExprPtr Parser::castExpr()
{
    // primary has already checked the CAST word and the "(", so both are skipped.
    pos_ += 2;
    auto e = std::make_unique<Expr>(ExprKind::Cast);
    e->args.push_back(expression());
    expectWord("as");
    e->type = typeName();
    expectSymbol(")");
    return e;
}

// convertExpr := CONVERT '(' typeName ',' expr [',' literal] ')'
ExprPtr Parser::convertExpr()
{
    pos_ += 2;
    // CONVERT builds the same Cast node as CAST, with the value in args[0] and an optional style
    // in args[1].
    auto e = std::make_unique<Expr>(ExprKind::Cast);
    e->type = typeName();
    expectSymbol(",");
    e->args.push_back(expression());
    if (acceptSymbol(",")) {
        ExprPtr style = expression();
        // The style must parse to a Literal node, so "120" and "-1" (folded by unary) pass, and so
        // does "(120)", whose parentheses return the inner node.
        if (style->kind != ExprKind::Literal)
            fail();
        e->args.push_back(std::move(style));
    }
    expectSymbol(")");
    return e;
}

}  // namespace sqlengine
