/*
 * Recursive-descent parser state: the source text, its token vector and a cursor, pos_, that only
 * the accept and expect helpers and explicit `++pos_` steps move forward. Every grammar rule reads
 * tokens through peek and the is/accept/expect helpers, and signals failure by throwing through
 * fail or unsupported. depth_ is shared by all rules through DepthGuard to bound recursion.
 * intoAllowed_ passes one bit from the statement rule to the first SELECT core it reaches. sites_,
 * when given, receives positions through the note helpers.
 */
#pragma once
// The batch parser: one member per grammar rule, recursive descent over the lexer's tokens. Its
// rules live in Parser*.cpp by area; only the token helpers stay here, inline, as every rule
// uses them.
#include "sqlengine/Ast.h"
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sqlengine {

// Each live DepthGuard adds one to depth_; with 200 guards active, constructing the 201st throws
// NestedTooDeeply.
inline constexpr int kMaxDepth = 200;

// True for words that end an expression, a select item or a table reference.
bool isReserved(const Token& t);

class Parser {
public:
    // Tokenizes the text itself and leaves sites_ null; execStatement uses this form to parse a
    // type name held in a string.
    explicit Parser(const std::string& text) : text_(text), tokens_(tokenize(text)) {}
    // Takes tokens already produced and keeps only a pointer to sites, so the ParseSites object
    // must outlive the parser.
    Parser(const std::string& text, std::vector<Token> tokens, ParseSites& sites)
        : text_(text),
          tokens_(std::move(tokens)),
          sites_(&sites)
    {
    }
    TypeName typeNameOnly();
    std::vector<StatementPtr> parseAll();

private:
    // Any lookahead past the end yields the last token, so a rule can peek several tokens ahead
    // without range checks as long as tokens_ holds at least one token.
    const Token& peek(std::size_t ahead = 0) const
    {
        std::size_t k = pos_ + ahead;
        return k < tokens_.size() ? tokens_[k] : tokens_.back();
    }
    // Matches a Word token case-insensitively without consuming it; a quoted name with the same
    // spelling does not match.
    bool isWord(const char* w, std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Word && equalsIgnoreCase(t.text, w);
    }
    // Symbols compare exactly, so "(" never matches a longer symbol token.
    bool isSymbol(const char* s, std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == s;
    }
    // Consumes exactly one token, and only when it is the given word.
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!isSymbol(s))
            return false;
        ++pos_;
        return true;
    }
    // fail is noreturn, so code after expectWord runs only when the word was present and consumed.
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            fail();
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            fail();
    }
    // A quoted name always counts; a bare word counts only when not reserved, which stops `FROM`
    // or `WHERE` from being read as an alias.
    bool isName(std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !isReserved(t));
    }
    // Scope guard for depth_: the constructor undoes its own increment before throwing, because
    // the destructor does not run for an object whose constructor threw.
    struct DepthGuard {
        explicit DepthGuard(int& d) : depth(d)
        {
            if (++depth > kMaxDepth) {
                --depth;
                throw sqlError(Err::NestedTooDeeply);
            }
        }
        // Runs on every exit from the guarded rule, including an exception, so depth_ returns to
        // its earlier value.
        ~DepthGuard() { --depth; }
        int& depth;
    };

    // Entry points, names, literal pieces and skipped clauses (Parser.cpp)
    [[noreturn]] void fail() const;
    [[noreturn]] void unsupported(const std::string& what) const;
    std::string name();
    static const std::string& nonEmpty(const std::string& n);
    std::string textOf(TokenKind a, TokenKind b);
    std::string anyName();
    std::vector<std::string> multiPartName();
    ObjectName objectName();
    std::string stringValue();
    std::int64_t signedInteger();
    int smallInteger();
    static std::string toUpperWord(std::string s);
    void skipParenthesized();
    void skipWithOptions();

    // Statements: dispatch, queries, changes, variables, options, calls (ParserStatements.cpp)
    StatementPtr statement();
    StatementPtr statementBody();
    bool endsStatement() const;
    bool isStatementStart() const;
    StatementPtr selectStatement();
    StatementPtr insertStatement();
    StatementPtr updateStatement();
    StatementPtr deleteStatement();
    void fromAndWhere(Statement& s);
    StatementPtr declareStatement();
    StatementPtr setStatement();
    std::string setOptionValue(const std::string& option);
    std::string isolationLevel();
    bool isBareArgument() const;
    StatementPtr execCall();
    StatementPtr execStatement();

    // Control of flow: if, blocks, while, try/catch, raiserror, throw (ParserFlow.cpp)
    StatementPtr controlStatement(const std::string& w);
    StatementPtr raiserrorStatement();
    StatementPtr tryCatch();
    StatementPtr blockUntilEnd(const char* word);
    StatementPtr ifStatement();
    StatementPtr beginStatement();

    // Definitions: modules, create, drop, alter, backup, restore (ParserDefinitions.cpp)
    bool startsModule() const;
    StatementPtr moduleStatement(bool alter, std::size_t start);
    StatementPtr procedureStatement(bool alter, std::size_t start);
    StatementPtr viewStatement(bool alter, std::size_t start);
    StatementPtr createStatement();
    StatementPtr createIndex(bool unique);
    StatementPtr createTable();
    void tableElements(Statement& s);
    std::vector<std::string> keyColumns();
    void tableConstraint(Statement& s);
    ColumnDef columnDef(Statement& s);
    void identitySpec(ColumnDef& c);
    TypeName typeName();
    StatementPtr dropStatement();
    std::string diskFile();
    StatementPtr backupStatement();
    StatementPtr restoreStatement();
    StatementPtr alterStatement();

    // SELECT and its FROM list (ParserSelect.cpp)
    std::unique_ptr<Select> select();
    std::unique_ptr<Select> selectCore();
    void offsetFetch(Select& sel);
    SelectItem selectItem();
    std::vector<TableRef> fromList();
    TableRef tableRef(TableRef::Join join);

    // Expressions by precedence (ParserExpressions.cpp)
    ExprPtr expression();
    static ExprPtr binary(const std::string& op, ExprPtr a, ExprPtr b);
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr predicate();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr literal(Value v);
    ExprPtr primary();
    ExprPtr nameOrCall();
    ExprPtr caseExpr();
    ExprPtr castExpr();
    ExprPtr convertExpr();

    std::string text_;
    std::vector<Token> tokens_;
    // Index of the next token to read; it can reach tokens_.size(), where peek falls back to the
    // last token.
    std::size_t pos_ = 0;
    // Current nesting count kept by DepthGuard.
    int depth_ = 0;
    // Set by selectStatement and read-and-cleared at the start of selectCore, so only the first
    // core of that statement can take INTO; subqueries in its items and later UNION branches see
    // false.
    bool intoAllowed_ = false;  // the next SELECT may name a table to make (INTO)
    // Null when the parser was built from text alone.
    ParseSites* sites_ = nullptr;
    void noteLiteral(Expr& e, std::size_t token);
    void noteNegated(const Expr& e);
    void noteStatement(Statement& s, std::size_t token);
};

}  // namespace sqlengine
