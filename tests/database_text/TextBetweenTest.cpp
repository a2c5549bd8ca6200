/*
 * Checks TextBetween, which cuts a section out of stored script text by two markers. The result
 * starts right after the start marker and ends right before the end marker. Both markers are found
 * by exact, case-sensitive substring search from the beginning of the text.
 */
#include "database/ScriptText.h"

#include <gtest/gtest.h>

namespace {

struct BetweenCase {
    const char* name;
    QString text, start, end, expected;
};

// Names the case in test output instead of its bytes.
void PrintTo(const BetweenCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextBetweenTest : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, CutsTheSection)
{
    const BetweenCase& c = GetParam();
    EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected);
}

// Sections sit between marker lines, and a cut keeps the CR LF that follows its start marker.
const QString kStored = QStringLiteral(
    "--PrivA\r\nselect 1\r\n--PrivB\r\n\r\n--SubjectA\r\nselect 2\r\nselect 3\r\n--SubjectB\r\n");

// A missing marker, or an end marker found before the start marker, gives an empty string. An
// empty marker gives the whole text back. Because a marker matches anywhere, "--SubjectA" inside
// "--SubjectAB" starts the section at the "B".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    ::testing::Values(
        BetweenCase {"FirstSection", kStored, "--PrivA", "--PrivB", "\r\nselect 1\r\n"},
        BetweenCase {"LaterSection", kStored, "--SubjectA", "--SubjectB",
                     "\r\nselect 2\r\nselect 3\r\n"},
        // Both markers are searched from the start, so an earlier end marker wins.
        BetweenCase {"EndBeforeStart", "--B\r\nx\r\n--A\r\ny\r\n--B\r\n", "--A", "--B", ""},
        BetweenCase {"StartInsideLongerLine", "--SubjectAB\r\nx\r\n--SubjectB\r\n", "--SubjectA",
                     "--SubjectB", "B\r\nx\r\n"},
        BetweenCase {"MissingStart", kStored, "--ReportE", "--PrivB", ""},
        BetweenCase {"MissingEnd", kStored, "--PrivA", "--ReportF", ""},
        BetweenCase {"AdjacentMarkers", "--A--B", "--A", "--B", ""},
        BetweenCase {"MarkerCaseMatters", kStored, "--priva", "--PrivB", ""},
        BetweenCase {"EmptyText", "", "--A", "--B", ""},
        BetweenCase {"EmptyStartGivesText", kStored, "", "--PrivB", kStored},
        BetweenCase {"EmptyEndGivesText", kStored, "--PrivA", "", kStored}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
