#include "sqlengine/Parser.h"
#include "sqlengine/ParserRules.h"

#include <cctype>
#include <charconv>
#include <set>

namespace sqlengine {

namespace {

// Words that end an expression, a select item or a table reference.
const std::set<std::string>& reservedWords()
{
    static const std::set<std::string> words = {
        "add",    "all",     "alter",   "and",     "any",     "as",       "asc",        "backup",
        "begin",  "between", "by",      "case",    "check",   "commit",   "constraint", "create",
        "cross",  "declare", "default", "delete",  "desc",    "distinct", "drop",       "else",
        "end",    "exec",    "execute", "exists",  "foreign", "from",     "full",       "go",
        "group",  "having",  "if",      "in",      "index",   "inner",    "insert",     "into",
        "is",     "join",    "key",     "left",    "like",    "not",      "null",       "on",
        "or",     "order",   "outer",   "primary", "print",   "restore",  "right",      "rollback",
        "select", "set",     "table",   "then",    "top",     "union",    "unique",     "update",
        "use",    "values",  "when",    "where",   "while",   "with"};
    return words;
}

}  // namespace

bool isReserved(const Token& t)
{
    return t.kind == TokenKind::Word && reservedWords().count(toLower(t.text)) > 0;
}

TypeName Parser::typeNameOnly()
{
    TypeName t = typeName();
    if (peek().kind != TokenKind::End)
        fail();
    return t;
}

std::vector<StatementPtr> Parser::parseAll()
{
    std::vector<StatementPtr> out;
    while (true) {
        while (isSymbol(";"))
            ++pos_;
        if (peek().kind == TokenKind::End)
            break;
        if (!out.empty() && startsModule())
            throw sqlError(Err::MustBeFirstInBatch,
                           {isWord("view", 1) ? "CREATE VIEW" : "CREATE/ALTER PROCEDURE"});
        // A batch may start with a procedure's name alone: EXEC is understood.
        if (out.empty() && isName() && !isStatementStart() && !isSymbol(":", 1)) {
            std::size_t first = pos_;
            out.push_back(execStatement());
            out.back()->offset = tokens_[std::min(first, tokens_.size() - 1)].offset;
            noteStatement(*out.back(), first);
            continue;
        }
        out.push_back(statement());
    }
    return out;
}

void Parser::fail() const
{
    const Token& t = peek();
    if (t.kind == TokenKind::End)
        throw sqlError(Err::Syntax, {pos_ > 0 ? tokens_[pos_ - 1].text : std::string()});
    std::string shown = t.text;
    if (t.kind == TokenKind::String || t.kind == TokenKind::NString)
        shown = "'" + t.text + "'";
    if (shown.size() > 60)
        shown = shown.substr(0, 60);
    throw sqlError(Err::Syntax, {shown});
}

void Parser::unsupported(const std::string& what) const
{
    throw sqlError(Err::Unsupported, {what});
}

std::string Parser::name()
{
    if (!isName())
        fail();
    return nonEmpty(tokens_[pos_++].text);
}

const std::string& Parser::nonEmpty(const std::string& n)
{
    if (n.empty())
        throw sqlError(Err::EmptyName);
    return n;
}

// The next token's text when it is of kind a or b; a syntax error otherwise.
std::string Parser::textOf(TokenKind a, TokenKind b)
{
    const Token& t = peek();
    if (t.kind != a && t.kind != b)
        fail();
    ++pos_;
    return t.text;
}

// Word or quoted name, reserved words allowed (after a dot, in option lists).
std::string Parser::anyName()
{
    std::string n = textOf(TokenKind::Word, TokenKind::QuotedName);
    return nonEmpty(n);
}

// multiPartName := name ('.' [name])*, at most four parts; an empty part as in db..table
std::vector<std::string> Parser::multiPartName()
{
    std::vector<std::string> parts;
    parts.push_back(name());
    while (isSymbol(".")) {
        ++pos_;
        if (isSymbol(".")) {
            parts.emplace_back();
            continue;
        }
        parts.push_back(anyName());
    }
    if (parts.size() > 4)
        fail();
    return parts;
}

// objectName := [[server.]database.][schema.]table | @tableVariable
ObjectName Parser::objectName()
{
    ObjectName n;
    if (peek().kind == TokenKind::Variable) {  // a table variable
        n.name = "#" + tokens_[pos_++].text;
        return n;
    }
    std::vector<std::string> parts = multiPartName();
    n.name = parts.back();
    if (n.name.empty())
        fail();
    if (parts.size() == 3)
        n.database = parts[0];
    if (parts.size() == 4)
        n.database = parts[1];
    if (parts.size() >= 2)
        n.owner = parts[parts.size() - 2];
    return n;
}

// stringValue := 'text' | N'text'
std::string Parser::stringValue()
{
    return textOf(TokenKind::String, TokenKind::NString);
}

std::int64_t Parser::signedInteger()
{
    bool negative = acceptSymbol("-");
    if (peek().kind != TokenKind::Number)
        fail();
    std::int64_t v = 0;
    const std::string& text = tokens_[pos_].text;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        fail();
    ++pos_;
    return negative ? -v : v;
}

// smallInteger := digits (at most nine)
int Parser::smallInteger()
{
    const Token& t = peek();
    if (t.kind != TokenKind::Number || t.text.size() > 9
        || t.text.find_first_not_of("0123456789") != std::string::npos)
        fail();
    ++pos_;
    return std::stoi(t.text);
}

std::string Parser::toUpperWord(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// parenthesized := '(' anything balanced ')'
void Parser::skipParenthesized()
{
    expectSymbol("(");
    int depth = 1;
    while (depth > 0) {
        if (peek().kind == TokenKind::End)
            fail();
        if (isSymbol("("))
            ++depth;
        if (isSymbol(")"))
            --depth;
        ++pos_;
    }
}

// withOptions := WITH '(' ... ')' | WITH name ['=' primary], ...
void Parser::skipWithOptions()
{
    if (!isWord("with"))
        return;
    ++pos_;
    if (isSymbol("(")) {
        skipParenthesized();
    } else {
        do {
            anyName();
            if (acceptSymbol("="))
                primary();
        } while (acceptSymbol(","));
    }
}

namespace {

bool isGoLine(const std::string& line)
{
    std::size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return false;
    std::size_t b = line.find_last_not_of(" \t\r");
    return b - a + 1 == 2 && equalsIgnoreCase(line.substr(a, 2), "go");
}

}  // namespace

std::vector<StatementPtr> parseBatch(const std::string& batch)
{
    return Parser(batch).parseAll();
}

std::vector<StatementPtr> parseTokens(const std::string& batch, std::vector<Token> tokens,
                                      ParseSites& sites)
{
    return Parser(batch, std::move(tokens), sites).parseAll();
}

void Parser::noteLiteral(Expr& e, std::size_t token)
{
    if (sites_)
        sites_->literals.push_back({token, &e, false});
}

void Parser::noteNegated(const Expr& e)
{
    if (!sites_)
        return;
    for (auto it = sites_->literals.rbegin(); it != sites_->literals.rend(); ++it)
        if (it->expr == &e) {
            it->negated = !it->negated;
            return;
        }
}

void Parser::noteStatement(Statement& s, std::size_t token)
{
    if (sites_)
        sites_->statements.emplace_back(token, &s);
}

TypeName parseTypeName(const std::string& text)
{
    return Parser(text).typeNameOnly();
}

std::vector<std::string> splitScriptAtGo(const std::string& script)
{
    std::vector<std::string> batches;
    std::string current;
    std::size_t start = 0;
    while (start <= script.size()) {
        std::size_t end = script.find('\n', start);
        std::string line
            = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (isGoLine(line)) {
            batches.push_back(current);
            current.clear();
        } else {
            current += line;
            if (end != std::string::npos)
                current += '\n';
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        batches.push_back(current);
    std::vector<std::string> nonEmpty;
    for (auto& b : batches)
        if (b.find_first_not_of(" \t\r\n") != std::string::npos)
            nonEmpty.push_back(std::move(b));
    return nonEmpty;
}

}  // namespace sqlengine
