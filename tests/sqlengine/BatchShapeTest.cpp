// Batches that differ only in their values share one parsed tree: each must still run with its
// own values, and what the grammar itself reads (TOP n, type lengths) must keep them apart.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

class BatchShapeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Shape");
        session = openSession("Shape");
        run("create table T (K int not null primary key, V varchar(10) null)"
            "insert into T values (1, 'one') insert into T values (2, 'two')"
            "insert into T values (3, 'three') insert into T values (-4, 'minus')");
    }
    std::string trace(const std::string& batch)
    {
        StreamTrace t;
        session->run(batch, t);
        return t.text();
    }
};

TEST_F(BatchShapeTest, EachBatchRunsWithItsOwnValues)
{
    struct Case {
        const char* batch;
        const char* stream;
    };
    // Each group shares a shape; run in order, every batch after the first reuses the tree.
    const std::vector<Case> cases = {
        {"select V from T where K = 1", "cols V; row one; end; done 1"},
        {"select V from T where K = 3", "cols V; row three; end; done 1"},
        {"select V from T where K = -4", "cols V; row minus; end; done 1"},
        {"select V from T where K = -1", "cols V; end; done 0"},
        {"select V from T where K = 2", "cols V; row two; end; done 1"},
        {"select 'ab' as x, 1.5 as y", "cols x,y; row ab,1.5; end; done 1"},
        {"select 'abcdef' as x, 2.25 as y", "cols x,y; row abcdef,2.25; end; done 1"},
        {"select top 1 K from T order by K", "cols K; row -4; end; done 1"},
        {"select top 3 K from T order by K", "cols K; row -4; row 1; row 2; end; done 3"},
        {"select cast('abcdef' as varchar(2)) as c", "cols c; row ab; end; done 1"},
        {"select cast('abcdef' as varchar(4)) as c", "cols c; row abcd; end; done 1"},
        {"select convert(varchar(10), cast('2024-03-01' as datetime), 112) as d",
         "cols d; row 20240301; end; done 1"},
        {"select convert(varchar(10), cast('2024-03-02' as datetime), 111) as d",
         "cols d; row 2024/03/02; end; done 1"},
        {"select 0x0aff as b", "cols b; row 0x0AFF; end; done 1"},
        {"select 0x01 as b", "cols b; row 0x01; end; done 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        EXPECT_EQ(trace(c.batch), c.stream);
    }
}

TEST_F(BatchShapeTest, ReusedTreeReportsItsOwnLinesAndErrors)
{
    StreamTrace first;
    session->run("select 'a' as x\ninsert into T values (1, 'dup')", first);
    ASSERT_EQ(first.errors.size(), 1u);
    EXPECT_EQ(first.errors[0].line, 2);
    StreamTrace second;
    session->run("select 'a\n\nb' as x\ninsert into T values (2, 'dup')", second);
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.errors[0].number, 2627);
    EXPECT_EQ(second.errors[0].line, 4);
    // a value the parser cannot read fails the batch whether its shape is known or not
    EXPECT_EQ(errorOf("select 1e999 as x"), 8115);
    EXPECT_EQ(errorOf("select 2e999 as x"), 8115);
    EXPECT_EQ(scalar("select 2e2 as x"), "200");
}

TEST_F(BatchShapeTest, ModulesKeepTheirOwnText)
{
    run("create procedure P1 as select 1 as n");
    run("create procedure P2 as select 2 as n");
    EXPECT_EQ(scalar("exec P1"), "1");
    EXPECT_EQ(scalar("exec P2"), "2");
    run("create view V1 as select 10 as n");
    run("create view V2 as select 20 as n");
    EXPECT_EQ(scalar("select n from V2"), "20");
}

// A statement run again keeps its translation only while what the translation read holds.
TEST_F(BatchShapeTest, KeptTranslationFollowsWhatItRead)
{
    const std::string query = "select V + 1 as x from T where K = 1";
    EXPECT_EQ(errorOf(query), 245);  // 'one' + 1
    run("drop table T create table T (K int not null primary key, V int null)"
        "insert into T values (1, 41)");
    EXPECT_EQ(scalar(query), "42");
    // another session changes the table under the kept translation
    openSession("Shape")->execute("drop table T create table T (K int not null primary key, "
                                  "V varchar(10) null) insert into T values (1, '5')");
    EXPECT_EQ(trace(query), "cols x; row 6; end; done 1");

    run("create database Other");
    openSession("Other")->execute("create table T (K int not null primary key, V int null) "
                                  "insert into T values (1, 99)");
    run("use Other");
    EXPECT_EQ(scalar(query), "100");
    run("use Shape");

    const std::string weekday = "select datepart(weekday, cast('2024-03-04' as datetime)) as d";
    run("set datefirst 1");
    EXPECT_EQ(scalar(weekday), "1");
    run("set datefirst 7");
    EXPECT_EQ(scalar(weekday), "2");
}

// A query that ran clean is not asked for its schema before each run again: SQLite's own
// check at its first step must still catch another session's change, columns and errors alike.
TEST_F(BatchShapeTest, KeptQueryFollowsAnotherSessionsSchemaChange)
{
    const std::string query = "select * from T where K = 1";
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(trace(query), "cols K,V; row 1,one; end; done 1");
    openSession("Shape")->execute(
        "drop table T create table T (K int not null primary key, "
        "V int null, W varchar(3) null) insert into T values (1, 7, 'w')");
    StreamTrace changed;
    session->run(query, changed);
    EXPECT_EQ(changed.text(), "cols K,V,W; row 1,7,w; end; done 1");
    ASSERT_EQ(changed.lastColumns.size(), 3u);
    EXPECT_EQ(changed.lastColumns[1].type, ServerType::Int);
    EXPECT_EQ(changed.lastColumns[2].maxLength, 3);
    EXPECT_EQ(trace(query), "cols K,V,W; row 1,7,w; end; done 1");

    openSession("Shape")->execute("drop table T");
    EXPECT_EQ(errorOf(query), 208);
    StreamTrace gone;
    session->run(query, gone);
    EXPECT_EQ(gone.text().find("cols"), std::string::npos) << gone.text();
}

TEST_F(BatchShapeTest, LiteralsThatShapeTheTranslationAreNotReused)
{
    EXPECT_EQ(trace("select K, V from T where K > 1 order by 2"),
              "cols K,V; row 3,three; row 2,two; end; done 2");
    EXPECT_EQ(trace("select K, V from T where K > 1 order by 1"),
              "cols K,V; row 2,two; row 3,three; end; done 2");
    EXPECT_EQ(scalar("select dateadd('day', 1, cast('2024-03-04' as datetime)) as d"),
              "2024-03-05 00:00:00.000");
    EXPECT_EQ(scalar("select dateadd('year', 1, cast('2024-03-04' as datetime)) as d"),
              "2025-03-04 00:00:00.000");
    StreamTrace shortText, longText;
    session->run("select 'ab' as x", shortText);
    session->run("select 'abcdef' as x", longText);
    ASSERT_EQ(longText.lastColumns.size(), 1u);
    EXPECT_EQ(shortText.lastColumns[0].maxLength, 2);
    EXPECT_EQ(longText.lastColumns[0].maxLength, 6);

    run("create table I (N int identity(1,1) not null, V varchar(5) null)");
    run("insert into I (V) values ('a')");
    run("insert into I (V) values ('b')");
    EXPECT_EQ(scalar("select max(N) from I where V = 'b'"), "2");
}

}  // namespace
}  // namespace sqlengine::test
