/*
 * Checks ReplacePlaceholders against a table of cases, with one gtest instance per row named after
 * the row. The rows pin down the rules. Matching ignores case and every occurrence is replaced.
 * Placeholders are applied one after another in the order given, so a later one sees text an
 * earlier one inserted, but not the reverse. A value containing its own placeholder is inserted
 * once, not expanded again. Values go in without any quoting. An empty placeholder or an empty
 * list leaves the text unchanged.
 */
#include "database/ScriptText.h"

#include <gtest/gtest.h>

namespace {

// One row holds the source text, the ordered placeholder-to-value pairs, and the text expected
// once all of them are applied.
struct PlaceholderCase {
    const char* name;
    QString text;
    PlaceholderValues values;
    QString expected;
};

// Names the case in test output instead of its bytes.
void PrintTo(const PlaceholderCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceholderTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, Replaces)
{
    const PlaceholderCase& c = GetParam();
    EXPECT_EQ(ReplacePlaceholders(c.text, c.values), c.expected);
}

// The lambda names each instance after its row, so row names must stay unique and be usable as
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderTest,
    ::testing::Values(
        PlaceholderCase {"EveryOccurrenceAnyCase",
                         "use [##DBName] select '##dbname', '##DBNAME'",
                         {{"##DBName", "QMXSM_001"}},
                         "use [QMXSM_001] select 'QMXSM_001', 'QMXSM_001'"},
        PlaceholderCase {"SeveralInOrder",
                         "restore [##DBName] from disk='##MDKFile'",
                         {{"##DBName", "A"}, {"##MDKFile", "/t/x.mdk"}},
                         "restore [A] from disk='/t/x.mdk'"},
        // The shorter placeholder first eats the head of the longer one.
        PlaceholderCase {"OrderMattersShortFirst",
                         "##DBName ##DB",
                         {{"##DB", "x"}, {"##DBName", "y"}},
                         "xName x"},
        PlaceholderCase {
            "OrderMattersLongFirst", "##DBName ##DB", {{"##DBName", "y"}, {"##DB", "x"}}, "y x"},
        PlaceholderCase {"LaterActsOnInserted", "##A", {{"##A", "[##B]"}, {"##B", "v"}}, "[v]"},
        PlaceholderCase {"EarlierDoesNotSeeLater", "##B", {{"##A", "x"}, {"##B", "##A"}}, "##A"},
        PlaceholderCase {
            "ValueHoldingItsPlaceholder", "##A.##A", {{"##A", "##A##A"}}, "##A##A.##A##A"},
        PlaceholderCase {
            "ValuesVerbatim", "'##Name'", {{"##Name", "O'Neil -- x"}}, "'O'Neil -- x'"},
        PlaceholderCase {"EmptyPlaceholderIgnored", "ab", {{"", "x"}}, "ab"},
        PlaceholderCase {"NoValues", "##A", {}, "##A"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
