#include "sqlengine/Lexer.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Engine.h"

#include <array>
#include <cstdint>

namespace sqlengine {

namespace {

// ASCII only, whatever the process's locale: names and keywords are compared byte by byte,
// and the bytes of UTF-8 text are never letters or blanks of a single-byte code page.
constexpr unsigned char lowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isAlpha(unsigned char c)
{
    return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z';
}
constexpr bool isHexDigit(unsigned char c)
{
    return isDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f');
}
constexpr bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Every character is looked at here at least once: one table lookup, not a chain of tests.
enum CharClass : std::uint8_t { WordStart = 1, WordChar = 2 };
constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
    std::array<std::uint8_t, 256> t {};
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        const bool start = isAlpha(u) || u == '_' || u == '#' || u >= 0x80;
        t[u] = std::uint8_t((start ? WordStart : 0)
                            | (start || isDigit(u) || u == '$' || u == '@' ? WordChar : 0));
    }
    return t;
}();
bool isWordStart(unsigned char c)
{
    return kCharClasses[c] & WordStart;
}
bool isWordChar(unsigned char c)
{
    return kCharClasses[c] & WordChar;
}

}  // namespace

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(static_cast<unsigned char>(a[i]))
            != lowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string toLower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
    return s;
}

namespace {

class Lexer {
public:
    explicit Lexer(const std::string& sql) : s_(sql) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        out.reserve(s_.size() / 4 + 2);  // a token every few characters, seldom fewer
        while (true) {
            skipBlanksAndComments();
            if (i_ >= s_.size())
                break;
            out.push_back(next());
        }
        out.push_back(Token {TokenKind::End, "", s_.size()});
        return out;
    }

private:
    char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

    void skipBlanksAndComments()
    {
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (isBlank(c)) {
                ++i_;
            } else if (c == '-' && at(i_ + 1) == '-') {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (c == '/' && at(i_ + 1) == '*') {
                skipBlockComment();
            } else {
                break;
            }
        }
    }

    void skipBlockComment()
    {
        int depth = 0;
        while (i_ < s_.size()) {
            if (s_[i_] == '/' && at(i_ + 1) == '*') {
                ++depth;
                i_ += 2;
            } else if (s_[i_] == '*' && at(i_ + 1) == '/') {
                --depth;
                i_ += 2;
                if (depth == 0)
                    return;
            } else {
                ++i_;
            }
        }
        throw sqlError(Err::MissingEndComment);
    }

    Token next()
    {
        std::size_t start = i_;
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if ((c == 'N' || c == 'n') && at(i_ + 1) == '\'') {
            ++i_;
            return Token {TokenKind::NString, quoted('\''), start};
        }
        if (c == '\'')
            return Token {TokenKind::String, quoted('\''), start};
        if (c == '[')
            return Token {TokenKind::QuotedName, bracketed(), start};
        if (c == '"')
            return Token {TokenKind::QuotedName, quoted('"'), start};
        if (c == '@')
            return variable();
        if (c == '0' && (at(i_ + 1) == 'x' || at(i_ + 1) == 'X'))
            return binary();
        if (isDigit(c) || (c == '.' && isDigit(static_cast<unsigned char>(at(i_ + 1)))))
            return number();
        if (isWordStart(c)) {
            while (i_ < s_.size() && isWordChar(static_cast<unsigned char>(s_[i_])))
                ++i_;
            return Token {TokenKind::Word, s_.substr(start, i_ - start), start};
        }
        return symbol();
    }

    std::string quoted(char q)
    {
        std::size_t start = i_;
        ++i_;
        std::string text;
        while (true) {
            const std::size_t close = s_.find(q, i_);
            if (close == std::string::npos) {
                std::string shown = s_.substr(start + 1, 60);
                throw sqlError(Err::UnclosedQuote, {shown});
            }
            text.append(s_, i_, close - i_);
            i_ = close + 1;
            if (at(i_) != q)
                return text;
            text += q;  // a doubled quote stands for one
            ++i_;
        }
    }

    std::string bracketed()
    {
        std::size_t start = i_;
        ++i_;
        std::string text;
        while (true) {
            if (i_ >= s_.size())
                throw sqlError(Err::UnclosedQuote, {s_.substr(start + 1, 60)});
            if (s_[i_] == ']') {
                if (at(i_ + 1) == ']') {
                    text += ']';
                    i_ += 2;
                    continue;
                }
                ++i_;
                return text;
            }
            text += s_[i_++];
        }
    }

    Token variable()
    {
        std::size_t start = i_;
        bool system = at(i_ + 1) == '@';
        i_ += system ? 2 : 1;
        while (i_ < s_.size() && isWordChar(static_cast<unsigned char>(s_[i_])))
            ++i_;
        std::string text = s_.substr(start, i_ - start);
        if (text.size() <= (system ? 2u : 1u))
            throw sqlError(Err::Syntax, {text});
        return Token {system ? TokenKind::SysVariable : TokenKind::Variable, text, start};
    }

    Token binary()
    {
        std::size_t start = i_;
        i_ += 2;
        while (i_ < s_.size() && isHexDigit(static_cast<unsigned char>(s_[i_])))
            ++i_;
        return Token {TokenKind::Binary, s_.substr(start + 2, i_ - start - 2), start};
    }

    Token number()
    {
        std::size_t start = i_;
        while (isDigit(static_cast<unsigned char>(at(i_))))
            ++i_;
        if (at(i_) == '.') {
            ++i_;
            while (isDigit(static_cast<unsigned char>(at(i_))))
                ++i_;
        }
        if ((at(i_) == 'e' || at(i_) == 'E')
            && (isDigit(static_cast<unsigned char>(at(i_ + 1)))
                || ((at(i_ + 1) == '+' || at(i_ + 1) == '-')
                    && isDigit(static_cast<unsigned char>(at(i_ + 2)))))) {
            i_ += 2;
            while (isDigit(static_cast<unsigned char>(at(i_))))
                ++i_;
        }
        return Token {TokenKind::Number, s_.substr(start, i_ - start), start};
    }

    Token symbol()
    {
        std::size_t start = i_;
        char c = s_[i_];
        char d = at(i_ + 1);
        auto two = [&](const char* t) {
            i_ += 2;
            return Token {TokenKind::Symbol, t, start};
        };
        if (c == '<' && d == '=')
            return two("<=");
        if (c == '>' && d == '=')
            return two(">=");
        if (c == '<' && d == '>')
            return two("<>");
        if (c == '!' && d == '=')
            return two("<>");
        if (c == '!' && d == '<')
            return two(">=");
        if (c == '!' && d == '>')
            return two("<=");
        static const std::string singles = "(),.;=<>+-*/%&|^~";
        if (singles.find(c) != std::string::npos) {
            ++i_;
            return Token {TokenKind::Symbol, std::string(1, c), start};
        }
        std::string shown(1, c);
        if (static_cast<unsigned char>(c) < 0x20)
            shown = "?";
        throw sqlError(Err::Syntax, {shown});
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<Token> tokenize(const std::string& sql)
{
    return Lexer(sql).run();
}

}  // namespace sqlengine
