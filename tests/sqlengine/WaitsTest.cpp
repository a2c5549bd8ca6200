// A session's transactions as the stream announces them, statements cancelled while SQLite
// runs or waits, and writers that wait for each other until LOCK_TIMEOUT.
#include "EngineFixture.h"
#include "StreamTrace.h"

#include <atomic>
#include <thread>
#include <vector>

namespace sqlengine::test {
namespace {

// Cancels once it has been asked a given number of times; counts the asking.
class CancellingTrace : public StreamTrace {
public:
    explicit CancellingTrace(int answersBeforeCancel) : before_(answersBeforeCancel) {}
    bool cancelRequested() override { return ++asked > before_; }
    std::atomic<int> asked {0};

private:
    int before_;
};

class WaitsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Waits");
        session = openSession("Waits");
        run("create table T (K int not null primary key)");
    }
    // The transaction items of a batch's stream, with its errors.
    std::string transactions(const std::string& batch)
    {
        StreamTrace t;
        session->run(batch, t);
        std::string out;
        for (const std::string& item : t.items) {
            if (item.rfind("tran ", 0) == 0 || item.rfind("error ", 0) == 0)
                out += (out.empty() ? "" : "; ") + item;
        }
        return out;
    }
    // A table of 1000 rows: four of it crossed would take hours to count.
    void makeBig()
    {
        run("create table D (N int) insert D values (0) insert D values (1) insert D values (2) "
            "insert D values (3) insert D values (4) insert D values (5) insert D values (6) "
            "insert D values (7) insert D values (8) insert D values (9) "
            "create table Big (N int) "
            "insert Big select a.N * 100 + b.N * 10 + c.N from D a cross join D b cross join D c");
    }
};

TEST_F(WaitsTest, OutermostTransactionsAreAnnounced)
{
    run("create procedure Both as begin tran insert T values (7) commit");
    struct Case {
        const char* batch;
        const char* stream;
    };
    const Case cases[] = {
        {"select 1", ""},
        {"begin tran insert T values (1) commit", "tran begin; tran commit"},
        {"begin tran insert T values (1) rollback", "tran begin; tran rollback"},
        {"begin tran begin tran commit select @@trancount commit", "tran begin; tran commit"},
        {"exec Both", "tran begin; tran commit"},
        {"set implicit_transactions on insert T values (2) commit set implicit_transactions off",
         "tran begin; tran commit"},
        {"set xact_abort on begin tran insert T values (3) insert T values (3)",
         "tran begin; tran rollback; error 2627 xact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        EXPECT_EQ(transactions(c.batch), c.stream);
        run("set xact_abort off delete from T");
    }
    // Begun outside a batch (a transaction-manager request), ended inside one.
    session->beginTransaction();
    EXPECT_EQ(transactions("commit"), "tran commit");
}

TEST_F(WaitsTest, CancelStopsAStatementWhileItRuns)
{
    makeBig();
    run("begin tran insert T values (1)");
    CancellingTrace t(50);
    const BatchOutcome outcome = session->run(
        "select count(*) from Big a cross join Big b cross join Big c cross join Big d", t);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(t.rowsSeen, 0);
    // The read was stopped, the transaction around it kept.
    EXPECT_EQ(scalar("select @@trancount"), "1");
    run("commit");
    EXPECT_EQ(scalar("select count(*) from T"), "1");
}

TEST_F(WaitsTest, WritersWaitAndTimeOutWith1222)
{
    run("begin tran insert T values (1)");
    auto other = openSession("Waits");
    StreamTrace timedOut;
    other->run("set lock_timeout 100 insert T values (2)", timedOut);
    ASSERT_EQ(timedOut.errors.size(), 1u);
    EXPECT_EQ(timedOut.errors[0].number, 1222);
    EXPECT_EQ(timedOut.errors[0].severity, 16);
    EXPECT_EQ(timedOut.errors[0].text, "Lock request time out period exceeded.");

    // Without a limit the second writer goes on once the first commits.
    CancellingTrace waiting(1 << 30);
    std::thread writer([&] { other->run("set lock_timeout -1 insert T values (3)", waiting); });
    for (int i = 0; i < 100000 && waiting.asked < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run("commit");
    writer.join();
    EXPECT_TRUE(waiting.errors.empty());
    EXPECT_EQ(scalar("select count(*) from T"), "2");
}

// A transaction that has only read may write after another session's commit, and waits for
// a writer that holds the lock instead of failing at once.
TEST_F(WaitsTest, ReadingTransactionWritesAfterOthersCommit)
{
    auto other = openSession("Waits");
    run("begin tran select count(*) from T");
    other->execute("insert T values (1)");
    EXPECT_EQ(transactions("insert T values (2)"), "");
    run("commit");
    EXPECT_EQ(scalar("select count(*) from T"), "2");

    run("begin tran select count(*) from T");
    other->execute("begin tran insert T values (3)");
    CancellingTrace waiting(1 << 30);
    std::atomic<bool> ended {false};
    std::thread writer([&] {
        session->run("insert T values (4)", waiting);
        ended = true;
    });
    for (int i = 0; i < 100000 && waiting.asked < 20 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    other->execute("commit");
    writer.join();
    EXPECT_TRUE(waiting.errors.empty());
    run("commit");
    EXPECT_EQ(scalar("select count(*) from T"), "4");
}

// Writers of one database share the flushes of its log: every commit a session was told of
// is stored, in a table its own, and an explicit transaction's rows come with its commit.
TEST_F(WaitsTest, WritersSharingFlushesLoseNoCommit)
{
    constexpr int kWriters = 6;
    constexpr int kRows = 40;
    std::atomic<int> failures {0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            auto mine = openSession("Waits");
            for (int i = 0; i < kRows; ++i) {
                const std::string key = std::to_string(w * kRows + i);
                std::string batch = "insert T values (" + key + ")";
                if (i % 10 == 8)
                    batch = "begin tran insert T values (" + key + ") commit";
                if (i % 10 == 9)
                    batch
                        = "begin tran select count(*) from T insert T values (" + key + ") commit";
                try {
                    if (mine->execute(batch).rowsAffected != 1)
                        ++failures;
                } catch (const SqlError&) {
                    ++failures;
                }
            }
        });
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(scalar("select count(*) from T"), std::to_string(kWriters * kRows));
}

TEST_F(WaitsTest, CancelEndsALockWait)
{
    run("begin tran insert T values (1)");
    auto other = openSession("Waits");
    CancellingTrace t(20);
    const BatchOutcome outcome = other->run("set lock_timeout -1 insert T values (2)", t);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(t.errors.empty());
    run("commit");
    EXPECT_EQ(scalar("select count(*) from T"), "1");
}

}  // namespace
}  // namespace sqlengine::test
