// What an error ends: the statement (the batch goes on), the batch, or the batch and the open
// transaction; @@ERROR after each statement; SET XACT_ABORT.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

class ErrorFlowTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Flow");
        session = openSession("Flow");
        run("create table T (K int not null primary key, V varchar(5) not null)");
    }

    // "rows:sum of keys:open transactions"
    std::string state()
    {
        BatchResult r = run("select count(*), isnull(sum(K), 0), @@trancount from T");
        const auto& row = r.resultSets.back().rows[0];
        return cellText(row[0]) + ":" + cellText(row[1]) + ":" + cellText(row[2]);
    }

    void reset()
    {
        try {
            while (scalar("select @@trancount") != "0")
                session->rollback();
        } catch (const SqlError&) {
        }
        run("set xact_abort off delete from T");
    }
};

TEST_F(ErrorFlowTest, EachErrorEndsWhatSqlServerEnds)
{
    struct Case {
        const char* batch;
        int error;
        const char* state;
    };
    const Case cases[] = {
        // statement-terminating: the rest of the batch runs
        {"insert T values(1,'a') insert T values(1,'b') insert T values(2,'c')", 2627, "2:3:0"},
        {"insert T values(1,'a') insert T values(2,null) insert T values(3,'c')", 515, "2:4:0"},
        {"insert T values(1,'a') insert T values(2,'toolong') insert T values(3,'c')", 8152,
         "2:4:0"},
        {"insert T values(1/0,'a') insert T values(7,'b')", 8134, "1:7:0"},
        {"insert T values(1,'a') drop table Nope insert T values(2,'c')", 3701, "2:3:0"},
        {"if 1=1 begin insert T values(1,'a') insert T values(1,'b') insert T values(2,'c') end "
         "insert T values(3,'d')",
         2627, "3:6:0"},
        // batch-aborting: what ran before stays
        {"insert T values(1,'a') insert T values(convert(int,'x'),'b') insert T values(2,'c')", 245,
         "1:1:0"},
        {"insert T values(1,'a') insert Nope values(1) insert T values(2,'c')", 208, "1:1:0"},
        {"insert T values(1,'a') insert T values(2,cast('32/13/2024' as datetime)) "
         "insert T values(3,'c')",
         241, "1:1:0"},
        // in a transaction: a statement error keeps it, a batch abort rolls it back, a missing
        // name ends the batch and leaves it open
        {"begin tran insert T values(1,'a') insert T values(1,'b') insert T values(2,'c') commit",
         2627, "2:3:0"},
        {"begin tran insert T values(1,'a') insert T values(convert(int,'x'),'b') commit", 245,
         "0:0:0"},
        {"begin tran insert T values(1,'a') insert Nope values(1) commit", 208, "1:1:1"},
        // XACT_ABORT: a statement error ends the batch and rolls back the transaction
        {"set xact_abort on begin tran insert T values(1,'a') insert T values(1,'b') "
         "insert T values(2,'c') commit",
         2627, "0:0:0"},
        {"set xact_abort on insert T values(1,'a') insert T values(1,'b') insert T values(2,'c')",
         2627, "1:1:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        EXPECT_EQ(errorOf(c.batch), c.error);
        EXPECT_EQ(state(), c.state);
        reset();
    }
}

TEST_F(ErrorFlowTest, ErrorNumberIsSetAfterEachStatement)
{
    EXPECT_EQ(errorOf("insert T values(1,'a') insert T values(1,'b') "
                      "insert T values(@@error,'e') insert T values(@@error + 10,'f')"),
              2627);
    EXPECT_EQ(state(), "3:2638:0");
    reset();
    EXPECT_EQ(errorOf("insert T values(1,'a') insert T values(1,'b') "
                      "if @@error <> 0 insert T values(9,'e') else insert T values(8,'e')"),
              2627);
    EXPECT_EQ(state(), "2:10:0");
    reset();
    EXPECT_EQ(scalar("select @@error"), "0");
}

TEST_F(ErrorFlowTest, FailedRestoreStillRunsTheClosingUse)
{
    EXPECT_EQ(errorOf("restore database Other from disk = '" + dir + "/missing.bak' use master"),
              3201);
    EXPECT_EQ(session->currentDatabase(), "master");
}

TEST_F(ErrorFlowTest, XactAbortStaysSetForTheSession)
{
    run("set xact_abort on");
    EXPECT_EQ(errorOf("insert T values(1,'a') insert T values(1,'b') insert T values(2,'c')"),
              2627);
    EXPECT_EQ(state(), "1:1:0");
}

}  // namespace
}  // namespace sqlengine::test
