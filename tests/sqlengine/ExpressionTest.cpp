// Values of single expressions: T-SQL typing of "+", the string functions, casts, LIKE and
// comparisons that ignore letter case.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

struct Case {
    const char* expression;
    const char* expected;
};

class ExpressionTest : public EngineTest {};

TEST_F(ExpressionTest, ValuesFollowSqlServerRules)
{
    // '1'+2 gives 3 because the text converts to the number's type, and 1+'' gives 1 with the
    // empty text read as 0. len ignores trailing spaces but not leading ones. substring from 0 for
    // 2 yields only 'a', since position 0 uses up one of the two. 2.345 rounds to 2.35, and
    // 10:11:40 rounds to 10:12. A 16-byte binary becomes a uniqueidentifier with the bytes of its
    // first three groups reversed.
    const Case cases[] = {
        {"'ab'+'cd'", "abcd"},
        {"1+2", "3"},
        {"'1'+2", "3"},
        {"2+'1'", "3"},
        {"1+''", "1"},
        {"1.5+1", "2.5"},
        {"NULL+'a'", "NULL"},
        {"'a'+NULL", "NULL"},
        {"N'账套'+'1'", "账套1"},
        {"len('ab  ')", "2"},
        {"len('  ab')", "4"},
        {"len(N'财务例子')", "4"},
        {"len('')", "0"},
        {"substring('abcdef',2,3)", "bcd"},
        {"substring('abc',0,2)", "a"},
        {"substring('abc',5,2)", ""},
        {"substring(N'财务例子账',2,2)", "务例"},
        {"replicate('0',3)", "000"},
        {"replicate('0',0)", ""},
        {"replicate('0',-1)", "NULL"},
        {"isnull(NULL,5)", "5"},
        {"ISNULL(max(1),0)+1", "2"},
        {"case when 1=1 then 'y' else 'n' end", "y"},
        {"case 2 when 1 then 'one' when 2 then 'two' end", "two"},
        {"case when 1=0 then 'y' end", "NULL"},
        {"cast('12' as int)+1", "13"},
        {"cast(12 as varchar(10))+'x'", "12x"},
        {"cast('abcdef' as varchar(3))", "abc"},
        {"cast('ab' as char(4))+'|'", "ab  |"},
        {"cast('2026-01-02 10:11:40' as smalldatetime)", "2026-01-02 10:12:00"},
        {"cast('20260102' as datetime)", "2026-01-02 00:00:00.000"},
        {"convert(varchar(10), cast('2026-03-04 05:06:07' as datetime), 120)", "2026-03-04"},
        {"cast(2.345 as decimal(10,2))", "2.35"},
        {"cast(7 as bit)", "1"},
        {"7/2", "3"},
        {"7%4", "3"},
        {"-3+1", "-2"},
        {"case when 'abc'='ABC' then 1 else 0 end", "1"},
        {"case when 'QMXSM_001' like 'QMXSM[_]%' then 1 else 0 end", "1"},
        {"case when 'QMXSMX001' like 'QMXSM[_]%' then 1 else 0 end", "0"},
        {"case when 'Abc' like 'a%' then 1 else 0 end", "1"},
        {"case when 'b' like '[a-c]' then 1 else 0 end", "1"},
        {"case when 'b' like '[^a-c]' then 1 else 0 end", "0"},
        {"case when 'abc' like 'a_c' then 1 else 0 end", "1"},
        {"case when 'abc' not like '%x%' then 1 else 0 end", "1"},
        {"case when 5 between 1 and 5 then 1 else 0 end", "1"},
        {"case when 3 in (1,2,3) then 1 else 0 end", "1"},
        {"case when 'B' in ('a','b') then 1 else 0 end", "1"},
        {"upper('ab')+lower('CD')", "ABcd"},
        {"ltrim('  a ')+'|'", "a |"},
        {"rtrim(' a  ')+'|'", " a|"},
        {"left('abcdef',2)+right('abcdef',2)", "abef"},
        {"charindex('C','abcd')", "3"},
        {"replace('aXbx','x','-')", "a-b-"},
        {"len(cast(getdate() as varchar(30)))", "23"},
        {"coalesce(NULL,NULL,'z')", "z"},
        {"cast('{6f9619ff-8b86-d011-b42d-00c04fc964ff}' as uniqueidentifier)",
         "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"cast(0x00112233445566778899AABBCCDDEEFF as uniqueidentifier)",
         "33221100-5544-7766-8899-AABBCCDDEEFF"},
        {"len(cast(newid() as varchar(40)))", "36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            // Each expression runs as select <expression>, and its first cell is compared as text,
            // with NULL appearing as the word NULL.
            EXPECT_EQ(scalar(std::string("select ") + c.expression), c.expected);
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.number() << " " << e.what();
        }
    }
}

// A uniqueidentifier column keeps its values in one form, so that a key written in another
// case or with braces finds its row, and refuses text that is none.
TEST_F(ExpressionTest, UniqueIdentifierColumnsCompareByValue)
{
    // One row's key is inserted with braces and in lower case, and the other's is made by newid().
    run("create table g (id uniqueidentifier not null primary key, n int) "
        "insert g values ('{6f9619ff-8b86-d011-b42d-00c04fc964ff}', 1) insert g values (newid(), "
        "2)");
    // Written without braces and in upper case, the key still finds row 1.
    EXPECT_EQ(scalar("select n from g where id = '6F9619FF-8B86-D011-B42D-00C04FC964FF'"), "1");
    EXPECT_EQ(scalar("select count(*) from g where id = '6f9619ff-8b86-d011-b42d-00c04fc964ff'"),
              "1");
    // A key read into a variable finds its own row.
    EXPECT_EQ(scalar("declare @u uniqueidentifier select @u = id from g where n = 2 "
                     "select count(*) from g where id = @u"),
              "1");
    // Text that is no uniqueidentifier is refused with 8169 and its row is not added, which leaves
    // two rows.
    EXPECT_EQ(errorOf("insert g values ('not a guid', 3)"), 8169);
    EXPECT_EQ(scalar("select count(*) from g"), "2");
}

TEST_F(ExpressionTest, VersionCarriesAMajorNumberTheProbeFinds)
{
    std::string v = scalar("select @@Version as VersionName");
    // The check only requires the version text to contain 8. somewhere.
    EXPECT_NE(v.find("8."), std::string::npos);
}

TEST_F(ExpressionTest, FailuresCarrySqlServerNumbers)
{
    struct Failure {
        const char* batch;
        int number;
    };
    // Text that does not convert gives 245 for int and 241 for datetime. 300 is outside tinyint's
    // 0 to 255 and gives 8115. A truncated GUID text gives 8169, while casting an int to
    // uniqueidentifier gives 529.
    const Failure cases[] = {
        {"select 1/0", 8134},
        {"select 'abc'+1", 245},
        {"select cast('x' as int)", 245},
        {"select cast('2026-13-01' as datetime)", 241},
        {"select substring('abc',1,-1)", 537},
        {"select nosuchfunction(1)", 195},
        {"select cast(300 as tinyint)", 8115},
        {"select @undeclared", 137},
        {"select cast(1 as nosuchtype)", 2715},
        {"select cast('6F9619FF-8B86' as uniqueidentifier)", 8169},
        {"select cast(1 as uniqueidentifier)", 529},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.batch);
        EXPECT_EQ(errorOf(f.batch), f.number);
    }
}

}  // namespace
}  // namespace sqlengine::test
