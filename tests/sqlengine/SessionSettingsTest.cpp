// What drivers send on connect and ask of the server: SET options and what they change, the @@
// variables, SERVERPROPERTY and the other functions of the session; the date, number and text
// functions client programs use.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

struct Case {
    const char* batch;
    const char* expected;  // first column of the first row of the last result set
};

// Fixture whose cases all run in the one session the fixture holds, so a SET in one case is still
// in force for the cases after it.
class SessionSettingsTest : public EngineTest {
protected:
    // Each batch goes through scalar(), which yields the first column of the first row of the
    // batch's last result set. For that reason every case that changes a setting is followed by a
    // case that restores it, for example datefirst 1 followed by datefirst 7. Reordering or
    // removing cases can change the results of later ones.
    void expectValues(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.batch);
            // A SqlError is caught for each case separately, so a failing batch is reported with
            // its number and message and the remaining cases still run.
            try {
                EXPECT_EQ(scalar(c.batch), c.expected);
            } catch (const SqlError& e) {
                ADD_FAILURE() << e.number() << " " << e.what();
            }
        }
    }
};

TEST_F(SessionSettingsTest, ConnectOptionsAreAcceptedAndReported)
{
    // The long SET sequence is the set of options a driver sends on connect, and it must leave
    // @@options at the same value the first case reads. The masks 32, 512 and 16384 each isolate
    // the bit that the SET just before them changes. A mask gives 0 when the option is off and the
    // mask itself when it is on. An unknown SERVERPROPERTY name and an unknown object id both give
    // NULL rather than an error.
    expectValues({
        {"select @@options", "5496"},
        {"set ansi_nulls off select @@options & 32", "0"},
        {"set ansi_nulls on set quoted_identifier on set ansi_warnings on set ansi_padding on "
         "set concat_null_yields_null on set arithabort on set ansi_null_dflt_on on "
         "set implicit_transactions off set cursor_close_on_commit off set textsize 2147483647 "
         "set no_browsetable off set fmtonly off set language us_english set dateformat mdy "
         "set datefirst 7 set lock_timeout -1 "
         "set transaction isolation level read committed select @@options",
         "5496"},
        {"set nocount on select @@options & 512", "512"},
        {"set nocount off set xact_abort on select @@options & 16384", "16384"},
        {"set xact_abort off set textsize 64512 select @@textsize", "64512"},
        {"set datefirst 1 select @@datefirst", "1"},
        {"set datefirst 7 set lock_timeout 5000 select @@lock_timeout", "5000"},
        {"select @@language", "us_english"},
        {"select @@max_precision", "38"},
        {"select @@spid", "51"},
        {"select @@trancount", "0"},
        {"select @@servername", "(local)"},
        {"select serverproperty('ProductVersion')", "8.00.2039"},
        {"select serverproperty('ProductLevel')", "SP4"},
        {"select serverproperty('IsIntegratedSecurityOnly')", "0"},
        {"select serverproperty('NoSuchProperty')", "NULL"},
        {"select db_name()", "master"},
        {"select db_id()", "1"},
        {"select db_name(1)", "master"},
        {"select user_name()", "dbo"},
        {"select suser_sname()", "sa"},
        {"select is_srvrolemember('sysadmin')", "1"},
        {"select object_name(object_id('sysdatabases'))", "sysdatabases"},
        {"select object_name(-7)", "NULL"},
    });
}

TEST_F(SessionSettingsTest, SetLanguageSendsItsMessage)
{
    StreamTrace t;
    session->run("set language us_english", t);
    // Changing the language produces a message item (5703) followed by a done item with no count,
    // and no error.
    EXPECT_EQ(t.text(), "msg 5703 Changed language setting to us_english.; done");
    // An unknown language is refused with error 40000.
    EXPECT_EQ(errorOf("set language Klingon"), 40000);
}

TEST_F(SessionSettingsTest, FunctionsGiveSqlServerValues)
{
    // Month and year arithmetic clamps to the last valid day: adding one month to day 31 lands on
    // day 29 of a leap February. Datediff counts the unit boundaries crossed, not the elapsed
    // time, so two minutes across midnight gives 1 day. Datediff is negative when the end comes
    // first, and 10:00 to 12:30 gives 150 minutes. The weekday number follows datefirst: the same
    // day is 1 under datefirst 7 and 7 under datefirst 1. The day of the year gives 61 as 31 + 29
    // + 1. Stuff with a start past the end of the string gives NULL.
    expectValues({
        {"select dateadd(day, 1, '2024-02-28')", "2024-02-29 00:00:00.000"},
        {"select dateadd(month, 1, '2024-01-31')", "2024-02-29 00:00:00.000"},
        {"select dateadd(yy, -1, '2024-02-29 10:00')", "2023-02-28 10:00:00.000"},
        {"select dateadd(hour, 25, '2024-01-01')", "2024-01-02 01:00:00.000"},
        {"select dateadd(mi, -1, '2024-01-01')", "2023-12-31 23:59:00.000"},
        {"select datediff(day, '2024-01-01 23:59', '2024-01-02 00:01')", "1"},
        {"select datediff(month, '2023-12-31', '2024-01-01')", "1"},
        {"select datediff(year, '2023-12-31', '2024-01-01')", "1"},
        {"select datediff(minute, '2024-01-01 10:00', '2024-01-01 12:30')", "150"},
        {"select datediff(second, '2024-01-01 10:00:01', '2024-01-01 10:00')", "-1"},
        {"select datepart(quarter, '2024-05-01')", "2"},
        {"select datepart(dw, '2024-01-07')", "1"},
        {"set datefirst 1 select datepart(dw, '2024-01-07')", "7"},
        {"set datefirst 7 select datepart(dayofyear, '2024-03-01')", "61"},
        {"select datepart(hh, '2024-03-01 13:14:15')", "13"},
        {"select year('2024-03-01') * 10000 + month('2024-03-01') * 100 + day('2024-03-01')",
         "20240301"},
        {"select convert(varchar(30), cast('2024-03-04 05:06:07.890' as datetime), 0)",
         "Mar  4 2024  5:06AM"},
        {"select convert(varchar(8), cast('2024-03-04 05:06:07' as datetime), 8)", "05:06:07"},
        {"select convert(varchar(19), cast('2024-03-04 05:06:07' as datetime), 20)",
         "2024-03-04 05:06:07"},
        {"select convert(varchar(10), cast('2024-03-04' as datetime), 23)", "2024-03-04"},
        {"select convert(varchar(10), cast('2024-03-04' as datetime), 102)", "2024.03.04"},
        {"select convert(varchar(8), cast('2024-03-04 15:06:07' as datetime), 108)", "15:06:07"},
        {"select convert(varchar(10), cast('2024-03-04' as datetime), 111)", "2024/03/04"},
        {"select convert(varchar(8), cast('2024-03-04' as datetime), 112)", "20240304"},
        {"select convert(varchar(19), cast('2024-03-04 05:06:07' as datetime), 120)",
         "2024-03-04 05:06:07"},
        {"select convert(varchar(23), cast('2024-03-04 05:06:07.250' as datetime), 121)",
         "2024-03-04 05:06:07.250"},
        {"select ceiling(1.2)", "2"},
        {"select floor(-1.2)", "-2"},
        {"select ceiling(5)", "5"},
        {"select abs(-3)", "3"},
        {"select round(2.567, 2)", "2.57"},
        {"select patindex('%b_d%', 'abcde')", "2"},
        {"select patindex('x%', 'abc')", "0"},
        {"select stuff('abcdef', 2, 3, 'XY')", "aXYef"},
        {"select stuff('abc', 5, 1, 'x')", "NULL"},
        {"select len(cast(newid() as varchar(36)))", "36"},
        {"select iif(1 > 2, 'yes', 'no')", "no"},
        {"select nullif(1, 1)", "NULL"},
        {"select coalesce(NULL, 2)", "2"},
    });
}

TEST_F(SessionSettingsTest, FmtonlyDescribesWithoutRunning)
{
    // The session is reopened in the new database so that T is created there and not in master.
    run("create database Opt");
    session = openSession("Opt");
    run("create table T (K int not null primary key, N varchar(10))");
    StreamTrace t;
    // With fmtonly on, the select sends only its column description (cols, end, with no rows) and
    // the insert is not executed. After fmtonly is turned off, count(*) returns row 0, which shows
    // the insert never ran. The four done items between the two result sets belong to the SET and
    // INSERT statements, and none of them carries a count.
    session->run("set fmtonly on select K, N from T insert into T values (1, 'a') "
                 "set fmtonly off select count(*) as c from T",
                 t);
    EXPECT_EQ(t.text(), "done; cols K,N; end; done; done; done; cols c; row 0; end; done 1");
    // lastColumns is replaced at each result-set start, so it holds only the count's single
    // column.
    EXPECT_EQ(t.lastColumns.size(), 1u);
}

}  // namespace
}  // namespace sqlengine::test
