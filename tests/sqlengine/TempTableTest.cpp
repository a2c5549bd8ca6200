// "#name" tables belong to one session: others never see them and they go with the session.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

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
    EXPECT_EQ(scalar("select sum(N) from #Pick where Code in ('A', 'B')"), "3");
    EXPECT_EQ(scalar("update #Pick set N = 5 where Code = 'a' select sum(N) from tempdb..#Pick"),
              "7");
    EXPECT_EQ(scalar("select count(*) from sysobjects where name like '#%'"), "0");

    auto other = openSession("Work");
    EXPECT_EQ(errorOf("select 1 from #Pick"), 0);
    try {
        other->execute("select * from #Pick");
        ADD_FAILURE() << "another session sees the table";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.number(), 208);
    }
    other->execute("create table #Pick (X int) insert into #Pick values (9)");
    EXPECT_EQ(scalar("select count(*) from #Pick"), "2");

    session = openSession("Work");
    EXPECT_EQ(errorOf("select * from #Pick"), 208);
}

TEST_F(TempTableTest, ScriptsTestForAndDropTempTables)
{
    const char* recreate = "if object_id('tempdb..#T') is not null drop table #T"
                           " create table #T (C Code, D datetime null)"
                           " create index IX_T_D on #T (D) insert into #T (C) values ('x')";
    run(recreate);
    run(recreate);
    EXPECT_EQ(scalar("select count(*) from #T"), "1");
    EXPECT_EQ(errorOf("insert into #T (D) values (getdate())"), 515);
    run("drop table #T");
    EXPECT_EQ(errorOf("select * from #T"), 208);
    EXPECT_EQ(errorOf("drop table #T"), 3701);
}

TEST_F(TempTableTest, GlobalTempTablesAreRefused)
{
    EXPECT_EQ(errorOf("create table ##Shared (X int)"), 40000);
}

}  // namespace
}  // namespace sqlengine::test
