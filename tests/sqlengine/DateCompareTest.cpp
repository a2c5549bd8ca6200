// Dates are stored as text; texts compared with them must still compare as dates, whatever
// form the text is written in, as SQL Server converts the text side to the date type.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

class DateCompareTest : public EngineTest {
protected:
    // Each of the five rows has its dates written in a different form. Stamp is smalldatetime, so
    // row 1's 23:59:59.997 rounds up to 2026-12-14 00:00 and row 4 loses its 10.5 seconds. Note
    // holds date-like text that must keep comparing as text.
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create table T_Log (KeyID int, LoginTime datetime, Stamp smalldatetime, Note "
            "varchar(30))\n"
            "insert into T_Log values (1, '2026-12-13 23:59:59.997', '2026-12-13 23:59:59.997', "
            "'20261213')\n"
            "insert into T_Log values (2, '20261214', '20261214', '20261214')\n"
            "insert into T_Log values (3, '2026-12-14T08:30:00', '2026-12-14T08:30:00', "
            "'2026-12-14 08:30')\n"
            "insert into T_Log values (4, '2026-12-14 17:45:10.500', '2026-12-14 17:45:10.500', "
            "'x')\n"
            "insert into T_Log values (5, '2026/12/15', '2026/12/15', 'y')");
    }

    // KeyIDs of the rows a batch's last result set holds, in order: "1,3".
    std::string keys(const std::string& batch)
    {
        // Gives <no result> when the batch returns no result set, and an empty string when its
        // last set has no rows.
        BatchResult r = run(batch);
        std::string out;
        if (r.resultSets.empty())
            return "<no result>";
        for (const auto& row : r.resultSets.back().rows)
            out += (out.empty() ? "" : ",") + cellText(row[0]);
        return out;
    }
};

struct Case {
    const char* condition;
    const char* expected;
};

TEST_F(DateCompareTest, TextAgainstDateColumnComparesAsDate)
{
    // Traced against the five rows: > '20261214 08:30' leaves out row 3, which equals it. Stamp <
    // '20261214' finds nothing because row 1's Stamp rounded up to midnight. Note < '2026-12-14'
    // finds nothing because, compared as text, '20261213' is greater, with '1' sorting after '-'.
    const Case cases[] = {
        {"LoginTime < '20261214'", "1"},
        {"LoginTime < '2026-12-14'", "1"},
        {"L.LoginTime <= '2026-12-14T00:00:00'", "1,2"},
        {"LoginTime = '2026-12-14 08:30'", "3"},
        {"LoginTime = '20261214 08:30:00'", "3"},
        {"LoginTime > '20261214 08:30'", "4,5"},
        {"LoginTime >= '2026/12/14 17:45:10.5'", "4,5"},
        {"LoginTime <> '20261214'", "1,3,4,5"},
        {"'20261214' > LoginTime", "1"},
        {"LoginTime between '20261214' and '2026-12-14T23:59:59'", "2,3,4"},
        {"LoginTime not between '20261214' and '2026-12-14T23:59:59'", "1,5"},
        {"'2026-12-14T12:00:00' between LoginTime and '20261215'", "1,2,3"},
        {"LoginTime in ('20261214', '2026-12-15T00:00:00')", "2,5"},
        {"LoginTime not in ('20261214', '2026-12-15T00:00:00')", "1,3,4"},
        {"LoginTime < cast('20261214' as datetime)", "1"},
        {"LoginTime < convert(varchar(10), cast('2026-12-14 17:00' as datetime), 120)", "1"},
        {"isnull(LoginTime, '19000101') < '20261214'", "1"},
        // smalldatetime rounds to the minute, the text with it
        {"Stamp = '2026-12-14 08:30:20'", "3"},
        {"Stamp < '20261214'", ""},
        {"Stamp = LoginTime", "2,3,5"},
        {"Stamp < L.LoginTime", "4"},
        // text columns keep comparing as text
        {"Note = '20261214'", "2"},
        {"Note < '2026-12-14'", ""},
        // the date column is found through aliases, joins and outer queries
        {"exists (select 1 from T_Log B where B.KeyID = L.KeyID + 1 and B.LoginTime < '20261214 "
         "08:30')",
         "1"},
        {"LoginTime = (select max(LoginTime) from T_Log where LoginTime < '20261215')", "4"},
        {"KeyID in (select KeyID from T_Log where LoginTime > '20261214 17:00')", "4,5"},
    };
    // Each condition runs with alias L and an order by. A SqlError is recorded as a failure, so
    // the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        try {
            EXPECT_EQ(keys(std::string("select KeyID from T_Log L where ") + c.condition
                           + " order by KeyID"),
                      c.expected);
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.number() << " " << e.what();
        }
    }
}

TEST_F(DateCompareTest, DateValuesOtherThanColumnsConvertTheirTextToo)
{
    // Here each case is a whole batch, so the date side can be a variable, a function, a cast, a
    // join column or a derived table's column. A varchar variable holding '20261214' still
    // converts when it meets the datetime column.
    const Case cases[] = {
        {"declare @d varchar(20) set @d = '20261214' select KeyID from T_Log where LoginTime < @d",
         "1"},
        {"declare @t datetime set @t = '20261214 08:30' select KeyID from T_Log where LoginTime = "
         "@t",
         "3"},
        {"declare @t datetime set @t = '2026-12-14T08:00' select case when @t < '20261214 09:00' "
         "then 1 else 0 end",
         "1"},
        {"select case when getdate() > '20000101' then 1 else 0 end", "1"},
        {"select case when current_timestamp < '99991231' then 1 else 0 end", "1"},
        {"select case when cast('20261214' as datetime) = '2026-12-14T00:00:00' then 1 else 0 end",
         "1"},
        {"select case when cast('20261214 10:00' as smalldatetime) = '2026-12-14 10:00:10' then 1 "
         "else 0 end",
         "1"},
        {"select count(*) from T_Log A join T_Log B on A.KeyID = B.KeyID where B.LoginTime < "
         "'20261214'",
         "1"},
        {"select KeyID from (select KeyID, LoginTime from T_Log) D where D.KeyID = 1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        try {
            EXPECT_EQ(keys(c.condition), c.expected);
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.number() << " " << e.what();
        }
    }
}

TEST_F(DateCompareTest, UpdateAndDeleteFindRowsByDateText)
{
    BatchResult r = run("update T_Log set Note = 'early' where LoginTime < '20261214'");
    EXPECT_EQ(r.rowsAffected, 1);
    EXPECT_EQ(keys("select KeyID from T_Log where Note = 'early'"), "1");
    // The bounds '20261214' and '20261214 23:59' take in rows 2, 3 and 4, the last of them at
    // 17:45.
    r = run("update T_Log set Note = 'same day' from T_Log L where L.LoginTime between '20261214' "
            "and '20261214 23:59'");
    EXPECT_EQ(r.rowsAffected, 3);
    // Only row 5 lies at or after midnight of 2026-12-15, which leaves four rows.
    r = run("delete from T_Log where LoginTime >= '2026-12-15T00:00:00'");
    EXPECT_EQ(r.rowsAffected, 1);
    EXPECT_EQ(scalar("select count(*) from T_Log"), "4");
}

TEST_F(DateCompareTest, StoredTextsTakeTheCanonicalForm)
{
    // Each key maps to LoginTime and Stamp joined by '|'. Datetime keeps milliseconds, while
    // smalldatetime is rounded to the minute, so row 4's 17:45:10.500 becomes 17:45:00.
    const Case cases[] = {
        {"1", "2026-12-13 23:59:59.997|2026-12-14 00:00:00"},
        {"2", "2026-12-14 00:00:00.000|2026-12-14 00:00:00"},
        {"3", "2026-12-14 08:30:00.000|2026-12-14 08:30:00"},
        {"4", "2026-12-14 17:45:10.500|2026-12-14 17:45:00"},
        {"5", "2026-12-15 00:00:00.000|2026-12-15 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(scalar(std::string("select LoginTime + '|' + Stamp from T_Log where KeyID = ")
                         + c.condition),
                  c.expected);
    }
    // A value without seconds is stored with :00.000, and the smalldatetime 03:04:05 rounds down
    // to 03:04:00.
    run("update T_Log set LoginTime = '20270102 03:04', Stamp = '2027-01-02T03:04:05' where KeyID "
        "= 1");
    EXPECT_EQ(scalar("select LoginTime + '|' + Stamp from T_Log where KeyID = 1"),
              "2027-01-02 03:04:00.000|2027-01-02 03:04:00");
}

TEST_F(DateCompareTest, TextThatIsNoDateFailsWith241)
{
    // Each batch meets the date side with text that is no date: a word, February 30, hour 25 in an
    // in list, a between bound, a variable, and '14.12.2026', whose 14 cannot be a month in the
    // session's default order.
    const char* batches[] = {
        "select KeyID from T_Log where LoginTime < 'tomorrow'",
        "select KeyID from T_Log where LoginTime = '2026-02-30'",
        "select KeyID from T_Log where LoginTime in ('20261214', '2026-12-14 25:00')",
        "select KeyID from T_Log where LoginTime between '20261214' and 'later'",
        "declare @d varchar(20) set @d = 'soon' select KeyID from T_Log where LoginTime < @d",
        "update T_Log set Note = '' where Stamp > '14.12.2026'",
    };
    for (const char* batch : batches) {
        SCOPED_TRACE(batch);
        EXPECT_EQ(errorOf(batch), 241);
    }
    try {
        // The loop has already shown that this batch fails; this checks the message text that goes
        // with 241.
        run(batches[0]);
    } catch (const SqlError& e) {
        EXPECT_STREQ(e.what(), "Conversion failed when converting datetime from character string.");
    }
}

}  // namespace
}  // namespace sqlengine::test
