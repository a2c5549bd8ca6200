// Control of flow: IF, BEGIN ... END, WHILE, TRY/CATCH, RAISERROR, THROW, RETURN.
#include "sqlengine/ParserRules.h"

#include <set>

namespace sqlengine {

// while := WHILE expr statement | BREAK | CONTINUE | RETURN [expr] | RAISERROR raiserror |
// THROW [expr, expr, expr] | WAITFOR DELAY expr; nullptr when w starts none of them
StatementPtr Parser::controlStatement(const std::string& w)
{
    if (w == "while") {
        ++pos_;
        auto s = std::make_unique<Statement>(StatementKind::While);
        s->where = expression();
        s->body.push_back(statement());
        return s;
    }
    if (w == "break" || w == "continue") {
        ++pos_;
        return std::make_unique<Statement>(w == "break" ? StatementKind::Break
                                                        : StatementKind::Continue);
    }
    if (w == "return") {
        ++pos_;
        auto s = std::make_unique<Statement>(StatementKind::Return);
        if (!endsStatement())
            s->where = expression();
        return s;
    }
    if (w == "raiserror")
        return raiserrorStatement();
    if (w == "throw") {
        ++pos_;
        auto s = std::make_unique<Statement>(StatementKind::Throw);
        if (!endsStatement()) {
            s->exprs.push_back(expression());
            expectSymbol(",");
            s->exprs.push_back(expression());
            expectSymbol(",");
            s->exprs.push_back(expression());
        }
        return s;
    }
    if (w == "waitfor") {
        ++pos_;
        auto s = std::make_unique<Statement>(StatementKind::WaitFor);
        if (!acceptWord("delay"))
            unsupported("WAITFOR " + peek().text);
        s->where = expression();
        return s;
    }
    return nullptr;
}

// raiserror := RAISERROR '(' expr ',' expr ',' expr {',' expr} ')' [WITH option {, option}]
StatementPtr Parser::raiserrorStatement()
{
    expectWord("raiserror");
    auto s = std::make_unique<Statement>(StatementKind::Raiserror);
    expectSymbol("(");
    do
        s->exprs.push_back(expression());
    while (acceptSymbol(","));
    expectSymbol(")");
    if (s->exprs.size() < 3)
        fail();
    if (acceptWord("with")) {
        do {
            if (acceptWord("seterror"))
                s->replace = true;
            else if (!acceptWord("nowait") && !acceptWord("log"))
                fail();
        } while (acceptSymbol(","));
    }
    return s;
}

// tryCatch := BEGIN TRY statement* END TRY BEGIN CATCH statement* END CATCH (BEGIN read)
StatementPtr Parser::tryCatch()
{
    expectWord("try");
    auto s = std::make_unique<Statement>(StatementKind::TryCatch);
    s->body.push_back(blockUntilEnd("try"));
    expectWord("begin");
    expectWord("catch");
    s->body.push_back(blockUntilEnd("catch"));
    return s;
}

// Statements up to END word.
StatementPtr Parser::blockUntilEnd(const char* word)
{
    auto block = std::make_unique<Statement>(StatementKind::Block);
    while (true) {
        while (isSymbol(";"))
            ++pos_;
        if (isWord("end") && isWord(word, 1)) {
            pos_ += 2;
            return block;
        }
        if (peek().kind == TokenKind::End)
            fail();
        block->body.push_back(statement());
    }
}

// if := IF expr statement [;] [ELSE statement]
StatementPtr Parser::ifStatement()
{
    expectWord("if");
    auto s = std::make_unique<Statement>(StatementKind::If);
    s->where = expression();
    s->body.push_back(statement());
    while (isSymbol(";"))
        ++pos_;
    if (acceptWord("else")) {
        s->hasElse = true;
        s->body.push_back(statement());
    }
    return s;
}

// begin := BEGIN TRAN[SACTION] [name] | BEGIN statement* END
StatementPtr Parser::beginStatement()
{
    expectWord("begin");
    if (acceptWord("tran") || acceptWord("transaction")) {
        if (isName() && !isStatementStart())
            ++pos_;  // optional transaction name
        return std::make_unique<Statement>(StatementKind::BeginTransaction);
    }
    if (isWord("try"))
        return tryCatch();
    if (isWord("catch") || isWord("distributed"))
        unsupported("BEGIN " + peek().text);
    auto s = std::make_unique<Statement>(StatementKind::Block);
    while (true) {
        while (isSymbol(";"))
            ++pos_;
        if (acceptWord("end"))
            break;
        if (peek().kind == TokenKind::End)
            fail();
        s->body.push_back(statement());
    }
    return s;
}

}  // namespace sqlengine
