// Date texts as SQL Server reads them for datetime under SET DATEFORMAT and the us_english
// language, and SET DATEFORMAT itself.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

class DateFormatTest : public EngineTest {};

TEST_F(DateFormatTest, TextsReadInTheSessionsDateOrder)
{
    struct Case {
        const char* format;
        const char* text;
        const char* expected;  // "241" when the text is no date
    };
    // Two-digit years land near the present: 24 reads as 2024, 99 as 1999 and 50 as 1950. Texts
    // that start with a four-digit year, unseparated texts and month names read the same under any
    // order. A missing date defaults to 1900-01-01 and a missing day to the 1st, and 1752 lies
    // before the first year datetime holds.
    const Case cases[] = {
        {"mdy", "3/1/2024", "2024-03-01 00:00:00.000"},
        {"mdy", "03/01/2024", "2024-03-01 00:00:00.000"},
        {"mdy", "3/1/24", "2024-03-01 00:00:00.000"},
        {"mdy", "3-1-99", "1999-03-01 00:00:00.000"},
        {"mdy", "12.31.2049", "2049-12-31 00:00:00.000"},
        {"mdy", "13/1/2024", "241"},
        {"mdy", "3/1-2024", "241"},
        {"dmy", "01.03.2024", "2024-03-01 00:00:00.000"},
        {"dmy", "3/1/2024", "2024-01-03 00:00:00.000"},
        {"dmy", "31/12/50", "1950-12-31 00:00:00.000"},
        {"dmy", "12/31/2024", "241"},
        {"ymd", "24/3/1", "2024-03-01 00:00:00.000"},
        {"ymd", "2024.03.01", "2024-03-01 00:00:00.000"},
        {"ydm", "24/1/3", "2024-03-01 00:00:00.000"},
        {"myd", "3/2024/1", "2024-03-01 00:00:00.000"},
        {"dym", "1/2024/3", "2024-03-01 00:00:00.000"},
        // whatever the order: year first, unseparated, month names, times
        {"dmy", "2024-03-01", "2024-03-01 00:00:00.000"},
        {"dmy", "20240301", "2024-03-01 00:00:00.000"},
        {"mdy", "2024-03-01T13:45:10.5", "2024-03-01 13:45:10.500"},
        {"mdy", "Mar 1 2024", "2024-03-01 00:00:00.000"},
        {"dmy", "March 1, 2024 10:30AM", "2024-03-01 10:30:00.000"},
        {"mdy", "1 Mar 2024", "2024-03-01 00:00:00.000"},
        {"mdy", "01-mar-24", "2024-03-01 00:00:00.000"},
        {"mdy", "2024 March 1", "2024-03-01 00:00:00.000"},
        {"mdy", "Feb 2024", "2024-02-01 00:00:00.000"},
        {"mdy", "3/1/2024 12:00 AM", "2024-03-01 00:00:00.000"},
        {"mdy", "3/1/2024 1:05:09 pm", "2024-03-01 13:05:09.000"},
        {"mdy", "3/1/2024 23:59:59.997", "2024-03-01 23:59:59.997"},
        {"mdy", "14:30", "1900-01-01 14:30:00.000"},
        {"mdy", "", "1900-01-01 00:00:00.000"},
        {"mdy", "2024", "2024-01-01 00:00:00.000"},
        {"mdy", "2/29/2023", "241"},
        {"mdy", "1/1/1752", "241"},
        {"mdy", "3/1/2024 13:00 PM", "241"},
        {"mdy", "Foo 1 2024", "241"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.text);
        // The order is set again for every case, because it stays with the session.
        run(std::string("set dateformat ") + c.format);
        const std::string query = std::string("select cast('") + c.text + "' as datetime)";
        // The expected text 241 marks a case that must fail rather than give a value.
        if (std::string(c.expected) == "241")
            EXPECT_EQ(errorOf(query), 241);
        else
            EXPECT_EQ(scalar(query), c.expected);
    }
}

TEST_F(DateFormatTest, TheOrderHoldsForTheSessionInEveryConversion)
{
    run("create table D (K int not null, At datetime null)");
    run("set dateformat dmy");
    // Under dmy the first number is the day, so both rows fall in March, on the 1st and the 2nd.
    run("insert into D values (1, '01.03.2024') insert into D values (2, '2/3/2024')");
    EXPECT_EQ(scalar("select count(*) from D where At >= '01/03/2024' and At < '3/3/2024'"), "2");
    EXPECT_EQ(scalar("declare @d datetime set @d = '15/3/2024' select month(@d)"), "3");
    // Conversions outside comparisons follow the order too: the day comes first, giving 2.
    EXPECT_EQ(scalar("select day('2/3/2024')"), "2");
    EXPECT_EQ(scalar("select count(*) from D where At between '1/3/2024' and '2/3/2024'"), "2");
    // A new session starts with the month first, so there the same text gives month 2.
    auto other = openSession();
    EXPECT_EQ(cellText(other->execute("select month('2/3/2024')").resultSets[0].rows[0][0]), "2");
    // The order may also be quoted; back under mdy, 2/3/2024 falls in February.
    run("set dateformat 'mdy'");
    EXPECT_EQ(scalar("select month('2/3/2024')"), "2");
}

TEST_F(DateFormatTest, AnUnknownOrderIsRefused)
{
    // An unknown order fails with 2741 and leaves the session's order as it was, with the month
    // first.
    EXPECT_EQ(errorOf("set dateformat xyz"), 2741);
    EXPECT_EQ(scalar("select month('2/3/2024')"), "2");
}

}  // namespace
}  // namespace sqlengine::test
