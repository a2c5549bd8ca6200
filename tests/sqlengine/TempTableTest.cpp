// "#name" tables belong to one session: others never see them and they go with the session.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

// Every test starts in its own database Work with a session opened there and a user type Code of
// varchar(10) not null, which #T's column C uses.
class TempTableTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Work");
        session = openSession("Work");
        run("sp_addtype Code, 'varchar(10)', 'not null'");
    }
};

TEST_F(TempTableTest, ATempTableLivesInItsSessionOnly)
{
    run("create table #Pick (Code varchar(10) not null primary key, N int null)"
        " insert into #Pick values ('a', 1) insert into #Pick (Code, N) values ('b', 2)");
    // 'A' and 'B' match the stored 'a' and 'b' because the comparison ignores case, giving 1 + 2 =
    // 3.
    EXPECT_EQ(scalar("select sum(N) from #Pick where Code in ('A', 'B')"), "3");
    // After the update the sum is 5 + 2 = 7, read through the tempdb.. prefix, which names the
    // same table.
    EXPECT_EQ(scalar("update #Pick set N = 5 where Code = 'a' select sum(N) from tempdb..#Pick"),
              "7");
    // The temp table does not appear in the current database's sysobjects.
    EXPECT_EQ(scalar("select count(*) from sysobjects where name like '#%'"), "0");

    auto other = openSession("Work");
    // errorOf gives 0 because the owning session still sees the table, while the other session
    // gets 208.
    EXPECT_EQ(errorOf("select 1 from #Pick"), 0);
    try {
        other->execute("select * from #Pick");
        ADD_FAILURE() << "another session sees the table";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.number(), 208);
    }
    // The second session can create a table of the same name. The first session's count still sees
    // only its own 2 rows.
    other->execute("create table #Pick (X int) insert into #Pick values (9)");
    EXPECT_EQ(scalar("select count(*) from #Pick"), "2");

    // Replacing the session ends the old one, and its #Pick goes with it.
    session = openSession("Work");
    EXPECT_EQ(errorOf("select * from #Pick"), 208);
}

TEST_F(TempTableTest, ScriptsTestForAndDropTempTables)
{
    // The drop-if-exists idiom is run twice, so the second run must drop the first run's table and
    // leave 1 row, not 2.
    const char* recreate = "if object_id('tempdb..#T') is not null drop table #T"
                           " create table #T (C Code, D datetime null)"
                           " create index IX_T_D on #T (D) insert into #T (C) values ('x')";
    run(recreate);
    run(recreate);
    EXPECT_EQ(scalar("select count(*) from #T"), "1");
    // C is of type Code, which is not null and has no default, so omitting it fails with 515.
    EXPECT_EQ(errorOf("insert into #T (D) values (getdate())"), 515);
    run("drop table #T");
    EXPECT_EQ(errorOf("select * from #T"), 208);
    // Dropping a table that is already gone fails with 3701, not silently.
    EXPECT_EQ(errorOf("drop table #T"), 3701);
}

TEST_F(TempTableTest, GlobalTempTablesAreRefused)
{
    EXPECT_EQ(errorOf("create table ##Shared (X int)"), 40000);
}

TEST_F(TempTableTest, SelectIntoMakesATableOfTheQuerysColumns)
{
    run("create table Src (K int not null primary key, Name varchar(10) null, Amount money null)"
        " insert into Src values (1, 'a', 1.5), (2, 'b', 2.25), (3, 'c', null)");
    StreamTrace t;
    // The select into reports only "done 2" and no result set. The new table takes the alias Paid
    // as a column name and keeps the source types: varchar(10), money, and a not null K.
    session->run("select K, Name, Amount as Paid into #Copy from Src where K > 1 "
                 "select K, Name, Paid from #Copy order by K",
                 t);
    EXPECT_EQ(t.text(), "done 2; cols K,Name,Paid; row 2,b,2.25; row 3,c,NULL; end; done 2");
    ASSERT_EQ(t.lastColumns.size(), 3u);
    EXPECT_EQ(t.lastColumns[1].type, ServerType::VarChar);
    EXPECT_EQ(t.lastColumns[1].maxLength, 10);
    EXPECT_EQ(t.lastColumns[2].type, ServerType::Money);
    EXPECT_FALSE(t.lastColumns[0].nullable);
    run("select * into Kept from Src");
    EXPECT_EQ(scalar("select count(*) from Kept"), "3");
    // 2714 is returned when the target already exists. 1038 is returned for an unnamed computed
    // column, and in that case no table is left behind. The nested into form is a syntax error,
    // 102.
    EXPECT_EQ(errorOf("select K into Kept from Src"), 2714);
    EXPECT_EQ(errorOf("select 1 into #Unnamed"), 1038);
    EXPECT_EQ(errorOf("select count(*) from #Unnamed"), 208);
    EXPECT_EQ(errorOf("insert into Kept select * into #Nested from Src"), 102);
}

TEST_F(TempTableTest, TableVariablesLiveForTheirBatch)
{
    StreamTrace t;
    session->run("declare @Pick table (Code varchar(10) not null primary key, N int null) "
                 "insert into @Pick values ('a', 1), ('b', 2) "
                 "update @Pick set N = N * 10 where Code = 'b' delete from @Pick where Code = 'a' "
                 "select P.Code, P.N from @Pick as P",
                 t);
    // The declare gives a done with no count, then one done per statement with its count: 2
    // inserted, 1 updated, 1 deleted.
    EXPECT_EQ(t.text(), "done; done 2; done 1; done 1; cols Code,N; row b,20; end; done 1");
    // The table variable is gone once its batch ends. A later batch may declare the same name
    // again, and it starts empty, so the count is 1.
    EXPECT_EQ(errorOf("select * from @Pick"), 208);
    EXPECT_EQ(
        scalar("declare @Pick table (X int) insert @Pick values (7) select count(*) from @Pick"),
        "1");
}

}  // namespace
}  // namespace sqlengine::test
