#pragma once
// Parses one T-SQL batch into statements. A syntax error anywhere fails the whole batch,
// before anything runs, as on SQL Server.
#include "sqlengine/Ast.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Script.h"

#include <string>
#include <vector>

namespace sqlengine {

std::vector<StatementPtr> parseBatch(const std::string& batch);

// Where a parsed batch took its values from, so that a batch of the same shape can reuse its tree:
// the literals the expressions hold and where each statement starts, by token index.
struct ParseSites {
    struct Literal {
        std::size_t token;
        Expr* expr;
        bool negated;  // "-5" is held as the literal -5
    };
    std::vector<Literal> literals;
    std::vector<std::pair<std::size_t, Statement*>> statements;
    bool keepsText = false;  // a statement holds text of the batch (a module's definition)
};

std::vector<StatementPtr> parseTokens(const std::string& batch, std::vector<Token> tokens,
                                      ParseSites& sites);

// The value a number, string or binary token stands for, as the parser reads it.
Value literalValue(const Token& t);
// "-5" is read as the literal -5: negates a number in place; false for anything else.
bool negateNumber(Value& v);

// A type as T-SQL writes it ("nvarchar(50)", "decimal(10,2)"); SqlError on anything else.
TypeName parseTypeName(const std::string& text);

}  // namespace sqlengine
