// Identity columns: values from the seed by the increment, @@IDENTITY and SCOPE_IDENTITY(),
// IDENT_CURRENT, SET IDENTITY_INSERT, and what survives a backup and restore.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

class IdentityTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Ids");
        session = openSession("Ids");
        run("create table T (ID int identity(10, 5) not null primary key, N varchar(4) null)");
    }
    std::string keys() { return scalarList("select ID from T order by ID"); }
    std::string scalarList(const std::string& batch)
    {
        std::string out;
        BatchResult r = run(batch);
        for (const auto& row : r.resultSets.back().rows)
            out += (out.empty() ? "" : ",") + cellText(row[0]);
        return out;
    }
};

TEST_F(IdentityTest, InsertsTakeValuesFromSeedByIncrement)
{
    EXPECT_EQ(scalar("select ident_current('T')"), "10");
    EXPECT_EQ(scalar("insert into T (N) values ('a') select @@identity"), "10");
    EXPECT_EQ(scalar("insert into T values ('b'), ('c') select scope_identity()"), "20");
    EXPECT_EQ(scalar("insert into T (N) select N from T where N < 'c' select @@identity"), "30");
    run("insert into T default values");
    EXPECT_EQ(keys(), "10,15,20,25,30,35");
    EXPECT_EQ(scalar("select ident_current('T')"), "35");
    EXPECT_EQ(scalar("select ident_seed('T') * 100 + ident_incr('T')"), "1005");
    EXPECT_EQ(scalar("select N from T where ID = 25"), "a");
}

TEST_F(IdentityTest, ExplicitValuesNeedIdentityInsert)
{
    EXPECT_EQ(errorOf("insert into T (ID, N) values (1, 'x')"), 544);
    run("set identity_insert T on insert into T (ID, N) values (100, 'x')");
    EXPECT_EQ(errorOf("insert into T (N) values ('y')"), 545);
    run("set identity_insert T off insert into T (N) values ('y')");
    EXPECT_EQ(keys(), "100,105");
    EXPECT_EQ(errorOf("set identity_insert Nope on"), 208);
    run("create table U (A int)");
    EXPECT_EQ(errorOf("set identity_insert U on"), 8106);
    EXPECT_EQ(errorOf("create table V (A int identity, B int identity)"), 2744);
}

TEST_F(IdentityTest, IdentityKeepsThroughBackupAndRestore)
{
    run("insert into T (N) values ('a'), ('b')");
    std::string file = dir + "/ids.bak";
    run("use master backup database Ids to disk = '" + file + "'");
    session = openSession("master");
    run("restore database Ids from disk = '" + file + "' with replace");
    session = openSession("Ids");
    run("insert into T (N) values ('c')");
    EXPECT_EQ(keys(), "10,15,20");
    StreamTrace t;
    session->run("select ID from T where 1 = 0", t);
    ASSERT_EQ(t.lastColumns.size(), 1u);
    EXPECT_FALSE(t.lastColumns[0].nullable);
}

TEST_F(IdentityTest, TextTooLongFailsInsertSelectAndUpdate)
{
    run("insert into T (N) values ('abcd')");
    EXPECT_EQ(errorOf("insert into T (N) select N + 'e' from T"), 8152);
    EXPECT_EQ(errorOf("update T set N = N + 'e'"), 8152);
    EXPECT_EQ(errorOf("insert into T (N) select N, N from T"), 121);
    EXPECT_EQ(scalar("select count(*) from T"), "1");
}

}  // namespace
}  // namespace sqlengine::test
