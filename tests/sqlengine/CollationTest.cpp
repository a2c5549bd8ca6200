// Text compares as the instance collation everywhere: letter case ignored and trailing blanks
// not counted, through derived tables, subqueries, IN, DISTINCT, GROUP BY, ORDER BY and joins;
// LIKE alone counts every character.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

// Creates table Names with three rows: Code differs by case, and the Name values 'Sample' and
// 'sample ' differ only by case and a trailing blank. Comparisons of every kind must treat these
// as equal, while LIKE and primary key checks are tested separately against the same rows.
class CollationTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create table Names (Code varchar(20) not null primary key, Name varchar(40) null)"
            " insert into Names values ('A1', 'Orph') insert into Names values ('b2', 'Sample')"
            " insert into Names values ('c3', 'sample ')");
    }
};

TEST_F(CollationTest, EveryKindOfComparisonIgnoresCaseAndTrailingBlanks)
{
    struct Case {
        const char* query;
        const char* expected;
    };
    // 'abc' < 'abc ' finds no row because the trailing blank is not counted. The self join on Name
    // gives 5: Orph matches itself once, and the two Sample rows match each other and themselves,
    // 1 + 2×2. Distinct, group by and union each merge the two Sample rows into one, giving 2.
    const Case cases[] = {
        {"select 1 where 'A' in (select 'a')", "1"},
        {"select 1 where 'A' not in (select 'a')", "<no rows>"},
        {"select 1 where 'A' in ('a', 'b')", "1"},
        {"select 1 where 'abc' = 'ABC  '", "1"},
        {"select 1 where 'abc' <> 'abc '", "<no rows>"},
        {"select 1 where 'abc' < 'abc '", "<no rows>"},
        {"select count(*) from Names where Code = 'a1 '", "1"},
        {"select count(*) from Names where Code <> 'A1'", "2"},
        {"select count(*) from (select substring(Name, 1, 64) as DBName from Names) V where DBName "
         "= 'orph'",
         "1"},
        {"select count(*) from (select Name + '' as N from Names) V where N = 'SAMPLE'", "2"},
        {"select count(*) from (select upper(Code) as C from Names) V where C in (select "
         "lower(Code) from Names)",
         "3"},
        {"select count(*) from Names where Name in (select 'ORPH ')", "1"},
        {"select count(*) from (select distinct Name from Names) V", "2"},
        {"select count(*) from (select distinct lower(Name) + '  ' as N from Names) V", "2"},
        {"select count(*) from (select upper(Name) as N from Names group by upper(Name)) V", "2"},
        {"select count(*) from (select Name from Names union select 'ORPH') V", "2"},
        {"select top 1 Code from Names order by upper(Code) desc", "c3"},
        {"select count(*) from Names A join (select upper(Code) as C from Names) B on B.C = A.Code",
         "3"},
        {"select count(*) from Names A join Names B on A.Name = B.Name", "5"},
        {"select case lower(Code) when 'A1' then 'yes' else 'no' end from Names where Code = 'a1'",
         "yes"},
        {"select count(*) from Names where upper(Name) between 'orph' and 'orph '", "1"},
        {"declare @v varchar(10) set @v = 'SAMPLE' select count(*) from Names where Name = @v",
         "2"},
        {"declare @v varchar(10) set @v = 'orph  ' select 1 where @v = 'ORPH'", "1"},
    };
    // scalar yields '<no rows>' when the query returns no row.
    for (const Case& c : cases)
        EXPECT_EQ(scalar(c.query), c.expected) << c.query;
}

TEST_F(CollationTest, LikeCountsTrailingBlanksButIgnoresCase)
{
    // LIKE ignores case but counts trailing blanks: 'SAMPLE' matches only 'Sample', 'sample '
    // matches only the row ending in a blank, and 'sample%' matches both.
    EXPECT_EQ(scalar("select count(*) from Names where Name like 'SAMPLE'"), "1");
    EXPECT_EQ(scalar("select count(*) from Names where Name like 'sample '"), "1");
    EXPECT_EQ(scalar("select count(*) from Names where Name like 'sample%'"), "2");
}

TEST_F(CollationTest, KeysThatDifferOnlyInCaseOrTrailingBlanksAreDuplicates)
{
    // Key uniqueness uses the same comparison, so 'a1' and 'A1  ' clash with 'A1', while 'A1x'
    // succeeds with error 0.
    EXPECT_EQ(errorOf("insert into Names values ('a1', 'x')"), 2627);
    EXPECT_EQ(errorOf("insert into Names values ('A1  ', 'x')"), 2627);
    EXPECT_EQ(errorOf("insert into Names values ('A1x', 'x')"), 0);
}

}  // namespace
}  // namespace sqlengine::test
