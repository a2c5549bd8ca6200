/*
 * Checks StripSQLComments on a table of scripts. A "--" comment runs to the next CR LF, which is
 * kept; a bare LF does not end it. A comment reaching the end of the text is replaced by CR LF.
 * Dashes inside apostrophe literals (with doubled apostrophes), bracketed names (with doubled
 * closing brackets) or double-quoted names are kept. A quote inside a comment starts nothing. An
 * unterminated literal leaves the rest of the text untouched.
 */
#include "database/ScriptText.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
    const char* name;
    QString sql, expected;
};

// Names the case in test output instead of its bytes.
void PrintTo(const StripCase& c, std::ostream* os)
{
    *os << c.name;
}

class StripCommentsTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripCommentsTest, RemovesCommentsOnly)
{
    const StripCase& c = GetParam();
    EXPECT_EQ(StripSQLComments(c.sql), c.expected);
}

// Example: "select 1 -- last" loses "-- last", keeps the space before it and gains CR LF. Text
// without any comment gets no CR LF added, as NoCommentUnchanged shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripCommentsTest,
    ::testing::Values(
        StripCase {"Empty", "", ""},
        StripCase {"NoCommentUnchanged", "select 1\r\nselect 2\nselect '-'",
                   "select 1\r\nselect 2\nselect '-'"},
        StripCase {"TrailingWithoutLineBreak", "select 1 -- last", "select 1 \r\n"},
        StripCase {"LineBreakKept", "select 1 -- a\r\nselect 2\r\n", "select 1 \r\nselect 2\r\n"},
        StripCase {"SeveralComments", "--CreateA\r\na -- x\r\nb\r\n-- y\r\nc\r\n--CreateB\r\n",
                   "\r\na \r\nb\r\n\r\nc\r\n\r\n"},
        StripCase {"ThreeDashes", "a---b\r\nc", "a\r\nc"},
        // A bare LF does not end a comment: it runs on to the next CR LF.
        StripCase {"LfOnlyLine", "a -- x\nb\r\nc", "a \r\nc"},
        StripCase {"InsideLiteral", "select '--x' -- c\r\nselect 2", "select '--x' \r\nselect 2"},
        StripCase {"EscapedQuote", "update T set A='it''s -- fine' where B='--'",
                   "update T set A='it''s -- fine' where B='--'"},
        StripCase {"QuoteThenComment", "select 'a''' -- c", "select 'a''' \r\n"},
        StripCase {"InsideBrackets", "select [a--b]]c] from [x] -- c",
                   "select [a--b]]c] from [x] \r\n"},
        StripCase {"InsideDoubleQuotes", "select \"a--b\" -- c", "select \"a--b\" \r\n"},
        StripCase {"QuoteInsideComment", "a -- don't\r\nb -- [x\r\nc", "a \r\nb \r\nc"},
        StripCase {"QuoteInsideBrackets", "select [it's] -- c", "select [it's] \r\n"},
        StripCase {"UnterminatedLiteralKept", "select 'abc -- x", "select 'abc -- x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
