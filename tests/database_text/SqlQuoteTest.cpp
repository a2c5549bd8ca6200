/*
 * Checks the four SQL quoting helpers on the same inputs. SqlEscape doubles apostrophes, and
 * SqlText also wraps the result in apostrophes. SqlEscapeName doubles closing brackets only, and
 * SqlName also wraps the result in brackets. Opening brackets, and each quote kind inside the
 * other kind, pass through unchanged.
 */
#include "dataaccess/SqlQuote.h"

#include <gtest/gtest.h>

namespace {

// Each row gives one input and the expected output of every helper, in the order they are called.
struct QuoteCase {
    const char* name;
    QString input, escaped, text, escapedName, bracketed;
};

// Names the case in test output instead of its bytes.
void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SqlQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(SqlQuoteTest, QuotesValuesAndNames)
{
    const QuoteCase& c = GetParam();
    EXPECT_EQ(SqlEscape(c.input), c.escaped);
    EXPECT_EQ(SqlText(c.input), c.text);
    EXPECT_EQ(SqlEscapeName(c.input), c.escapedName);
    EXPECT_EQ(SqlName(c.input), c.bracketed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlQuoteTest,
    ::testing::Values(
        QuoteCase {"Plain", "001", "001", "'001'", "001", "[001]"},
        QuoteCase {"Empty", "", "", "''", "", "[]"},
        QuoteCase {"Apostrophes", "a'b''", "a''b''''", "'a''b'''''", "a'b''", "[a'b'']"},
        QuoteCase {"Brackets", "a]b[c]]", "a]b[c]]", "'a]b[c]]'", "a]]b[c]]]]", "[a]]b[c]]]]]"},
        QuoteCase {"Injection", "x'; drop database A --", "x''; drop database A --",
                   "'x''; drop database A --'", "x'; drop database A --",
                   "[x'; drop database A --]"},
        QuoteCase {"Chinese", QStringLiteral("账套'一"), QStringLiteral("账套''一"),
                   QStringLiteral("'账套''一'"), QStringLiteral("账套'一"),
                   QStringLiteral("[账套'一]")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
