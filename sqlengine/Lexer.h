#pragma once
// Splits T-SQL text into tokens. Comments are dropped; "GO" is not special here.
#include <cstddef>
#include <string>
#include <vector>

namespace sqlengine {

enum class TokenKind {
    End,
    Word,         // identifier or keyword, as written
    QuotedName,   // [name] or "name", brackets removed
    String,       // 'text', quotes removed, '' undoubled
    NString,      // N'text'
    Number,       // 12, 1.5, 1e3
    Binary,       // 0x0AFF, digits after 0x
    Variable,     // @name (text includes the @)
    SysVariable,  // @@name
    Symbol,       // ( ) , . ; = < > <= >= <> != !< !> + - * / % & | ^ ~
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t offset = 0;
};

// Throws SqlError 105 (unclosed quote), 113 (unclosed comment) or 102 (stray character).
std::vector<Token> tokenize(const std::string& sql);

bool equalsIgnoreCase(const std::string& a, const std::string& b);
std::string toLower(std::string s);

}  // namespace sqlengine
