// Each error number has one severity and one text, filled from the maker's arguments.
#include "sqlengine/Errors.h"

#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace sqlengine::test {
namespace {

TEST(ErrorTableTest, MakersFillTheOneTextOfTheirNumber)
{
    struct Case {
        SqlError error;
        int number;
        int severity;
        const char* text;
    };
    // The arguments fill the placeholders of each number's text in order, for example table and
    // then T for 3701. Each number keeps one severity whatever its arguments, as both 3701 cases
    // show.
    const Case cases[] = {
        {sqlError(Err::InvalidObject, {"T"}), 208, 16, "Invalid object name 'T'."},
        {sqlError(Err::DropMissing, {"table", "T"}), 3701, 11,
         "Cannot drop the table 'T', because it does not exist or you do not have permission."},
        {sqlError(Err::DropMissing, {"database", "D"}), 3701, 11,
         "Cannot drop the database 'D', because it does not exist or you do not have permission."},
        {sqlError(Err::Syntax, {"from"}), 102, 15, "Incorrect syntax near 'from'."},
        {sqlError(Err::DivideByZero), 8134, 16, "Divide by zero error encountered."},
        {sqlError(Err::DiskFull, {"T", "D"}), 1105, 17,
         "Could not allocate space for object 'T' in database 'D' because the 'PRIMARY' filegroup "
         "is full."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.number(), c.number);
        EXPECT_EQ(c.error.severity(), c.severity) << c.number;
        EXPECT_STREQ(c.error.what(), c.text);
    }
    // A number that is not in the table has no entry.
    EXPECT_EQ(errorInfo(99999), nullptr);
}

TEST(ErrorTableTest, EachNumberSaysWhatItEnds)
{
    // Abort names how much an error ends: the statement, the batch, or the batch together with the
    // open transaction. A number missing from the table, like 99999, ends the batch.
    const std::pair<int, Abort> cases[] = {
        {2627, Abort::Statement},  {515, Abort::Statement},   {8152, Abort::Statement},
        {3201, Abort::Statement},  {1222, Abort::Statement},  {208, Abort::Batch},
        {137, Abort::Batch},       {40000, Abort::Batch},     {245, Abort::Transaction},
        {241, Abort::Transaction}, {824, Abort::Transaction}, {99999, Abort::Batch},
    };
    for (const auto& [number, abort] : cases)
        EXPECT_EQ(abortOf(number), abort) << number;
}

class ErrorTextTest : public EngineTest {};

TEST_F(ErrorTextTest, BatchesRaiseTheTableTexts)
{
    struct Case {
        const char* batch;
        int number;
        const char* text;
    };
    // count(distinct *) is refused as a syntax error at the '*'.
    const Case cases[] = {
        {"drop table Nope", 3701,
         "Cannot drop the table 'Nope', because it does not exist or you do not have permission."},
        {"select * from", 102, "Incorrect syntax near 'from'."},
        {"select count(distinct *) from sysobjects", 102, "Incorrect syntax near '*'."},
        {"select x from Nope", 208, "Invalid object name 'Nope'."},
        {"select 1/0", 8134, "Divide by zero error encountered."},
    };
    // Every batch here must fail; reaching ADD_FAILURE means the batch ran without an error.
    for (const Case& c : cases) {
        try {
            run(c.batch);
            ADD_FAILURE() << c.batch;
        } catch (const SqlError& e) {
            EXPECT_EQ(e.number(), c.number) << c.batch;
            EXPECT_STREQ(e.what(), c.text) << c.batch;
        }
    }
}

}  // namespace
}  // namespace sqlengine::test
