// The tokenizer on the edges of quoted texts and names.
#include "sqlengine/Engine.h"
#include "sqlengine/Lexer.h"

#include <gtest/gtest.h>

using namespace sqlengine;

namespace {

std::string kinds(const std::vector<Token>& tokens)
{
    std::string out;
    for (const Token& t : tokens)
        out += std::to_string(int(t.kind)) + ":" + t.text + "|";
    return out;
}

}  // namespace

TEST(Lexer, QuotedTextsComeBackUndoubled)
{
    const std::pair<const char*, const char*> cases[] = {
        {"'it''s'", "3:it's|0:|"},
        {"''''", "3:'|0:|"},
        {"''", "3:|0:|"},
        {"N'中文''x' + 'a'", "4:中文'x|9:+|3:a|0:|"},
        {"\"a\"\"b\" [c]]d]", "2:a\"b|2:c]d|0:|"},
        {"x$1 #t @v @@rowcount 表名", "1:x$1|1:#t|7:@v|8:@@rowcount|1:表名|0:|"},
        {"a\t\r\n\v\fb", "1:a|1:b|0:|"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(kinds(tokenize(sql)), expected) << sql;
}

TEST(Lexer, UnclosedQuotesAreReported)
{
    for (const char* sql : {"'abc", "'abc''", "N'", "\"x", "[x]]"}) {
        try {
            tokenize(sql);
            ADD_FAILURE() << sql;
        } catch (const SqlError& e) {
            EXPECT_EQ(e.number(), 105) << sql;
        }
    }
}
