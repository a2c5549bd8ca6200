// Connections to the live endpoint over raw sockets: transactions announced with their
// descriptors, a dropped connection's transaction rolled back, a cancel that stops the running
// statement, writers that wait for each other and time out with 1222.
#include "LiveEndpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tdstest;

namespace {

// Ten digits crossed into a table of 1000 rows: four of it crossed take hours to count.
const char* const kSetup
    = "create table ledger (id int primary key, memo nvarchar(20)); "
      "create table D (N int); "
      "insert D values (0) insert D values (1) insert D values (2) insert D values (3) "
      "insert D values (4) insert D values (5) insert D values (6) insert D values (7) "
      "insert D values (8) insert D values (9); "
      "create table Big (N int); "
      "insert Big select a.N * 100 + b.N * 10 + c.N from D a cross join D b cross join D c";

// One live endpoint serves the whole suite. It is created before the first test and deleted after
// the last, and each test opens its own connections.
class TdsSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { endpoint_ = new LiveEndpoint("acct", kSetup); }
    static void TearDownTestSuite()
    {
        delete endpoint_;
        endpoint_ = nullptr;
    }
    // Empties ledger after every test through a new connection, so each test starts from an empty
    // table whatever the last one left.
    void TearDown() override
    {
        WireClient c = connect();
        c.batch("delete from ledger");
    }

    // Logs in to acct and expects exactly one 0xAD token in the reply, printing the errors
    // otherwise.
    static WireClient connect()
    {
        WireClient c(endpoint_->port());
        const auto tokens = c.login(LiveEndpoint::kPassword, "acct");
        EXPECT_EQ(tokensOf(tokens, 0xAD).size(), 1u) << errorsOf(tokens);
        return c;
    }

    static std::string scalarText(WireClient& c, const std::string& query)
    {
        // Only the first value of the first 0xD1 token is read. Integers come back as digits,
        // anything else as "?", and a reply without rows as "<no rows>".
        const auto rows = tokensOf(c.batch(query), 0xD1);
        if (rows.empty() || rows[0].values.empty())
            return "<no rows>";
        const auto& v = rows[0].values[0];
        return std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v))
                                                       : "?";
    }

    // The connection threads end shortly after their clients leave.
    static void waitForNoConnections()
    {
        // Polls every millisecond for up to 10000 rounds, about ten seconds, before checking the
        // count.
        for (int i = 0; i < 10000 && endpoint_->listener().connectionCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(endpoint_->listener().connectionCount(), 0u);
    }

    static LiveEndpoint* endpoint_;
};

LiveEndpoint* TdsSessions::endpoint_ = nullptr;

std::vector<std::uint8_t> envTypes(const std::vector<Token>& tokens)
{
    std::vector<std::uint8_t> out;
    // Keeps the envType of each 0xE3 token, in reply order.
    for (const Token& t : tokensOf(tokens, 0xE3))
        out.push_back(t.envType);
    return out;
}

}  // namespace

TEST_F(TdsSessions, TransactSqlTransactionsAreAnnounced)
{
    WireClient c = connect();
    c.batch("create procedure OneTran as begin tran insert ledger values (9, N'过程') commit");
    struct Case {
        const char* batch;
        std::vector<std::uint8_t> changes;
    };
    // Traced: "begin tran begin tran commit" opens two levels and closes one, so only the begin
    // shows, and the next commit ends it. Under xact_abort the duplicate id 1 fails, and the
    // transaction begun in the same batch is rolled back, giving 8 then 10.
    const Case cases[] = {
        {"begin tran", {8}},
        {"insert ledger values (1, N'一')", {}},
        {"commit", {9}},
        {"begin tran insert ledger values (2, N'二') rollback", {8, 10}},
        {"begin tran begin tran commit", {8}},
        {"commit", {9}},
        {"exec OneTran", {8, 9}},
        {"set implicit_transactions on", {}},
        {"insert ledger values (3, N'三')", {8}},
        {"commit set implicit_transactions off", {9}},
        {"set xact_abort on begin tran insert ledger values (1, N'重')", {8, 10}},
        {"set xact_abort off", {}},
    };
    // open holds the descriptor from the last token of type 8. Every other change token must name
    // it as its old value.
    std::vector<std::uint8_t> open;
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.batch);
        const auto tokens = c.batch(c2.batch);
        EXPECT_EQ(envTypes(tokens), c2.changes);
        for (const Token& t : tokensOf(tokens, 0xE3)) {
            if (t.envType == 8) {
                EXPECT_EQ(t.newBytes.size(), 8u);
                open = t.newBytes;
            } else {
                EXPECT_EQ(t.oldBytes, open);  // the descriptor the transaction began with
            }
        }
        // The last token of each batch is expected to have kDoneInTransaction clear, even while a
        // transaction stays open.
        EXPECT_EQ(tokens.back().status & tds::kDoneInTransaction, 0);
    }
    // Rows 1, 9 (from OneTran) and 3 survive, while 2 and the duplicate 1 were rolled back, so the
    // count is 3.
    EXPECT_EQ(scalarText(c, "select count(*) from ledger"), "3");
}

TEST_F(TdsSessions, ADroppedConnectionRollsItsTransactionBack)
{
    // Dropped while idle, and while a statement runs that would count for hours.
    for (const char* running :
         {"", "select count(*) from Big a cross join Big b cross join Big c cross join Big d"}) {
        // The empty text is the idle case. The other crosses Big four times: 1000^4, or 10^12,
        // rows.
        SCOPED_TRACE(running);
        {
            // dying lives only in this block, so it is gone before the test waits for the endpoint
            // to drop its connection.
            WireClient dying = connect();
            const auto tokens = dying.batch("begin tran insert ledger values (1, N'未提交')");
            ASSERT_EQ(errorsOf(tokens), "");
            // The statement is sent without its reply being read, so it is still running when the
            // connection drops.
            if (*running)
                dying.send(tds::PacketType::SqlBatch, sqlBatchPayload(running));
            dying.drop();
        }
        waitForNoConnections();
        WireClient other = connect();
        EXPECT_EQ(scalarText(other, "select count(*) from ledger"), "0");
        // Nothing holds the table: a writer that would wait times out at once instead.
        EXPECT_EQ(errorsOf(other.batch("set lock_timeout 0 insert ledger values (1, N'新')")), "");
        EXPECT_EQ(scalarText(other, "select count(*) from ledger"), "1");
        // TearDown runs only after the whole test, so the table is emptied here for the second
        // pass.
        other.batch("delete from ledger");
    }
}

TEST_F(TdsSessions, AttentionStopsTheRunningStatementAndKeepsTheTransaction)
{
    WireClient c = connect();
    c.batch("begin tran insert ledger values (1, N'保留')");
    for (const char* longOne :
         {"select count(*) from Big a cross join Big b cross join Big c cross join Big d",
          "waitfor delay '02:00:00'"}) {
        SCOPED_TRACE(longOne);
        // The attention follows the batch at once, without waiting for any reply.
        c.send(tds::PacketType::SqlBatch, sqlBatchPayload(longOne));
        c.send(tds::PacketType::Attention, {});
        // The interrupted reply ends, and the acknowledgement follows as a message of its own.
        const auto interrupted = c.reply();
        EXPECT_TRUE(tokensOf(interrupted, 0xD1).empty());
        ASSERT_FALSE(interrupted.empty());
        // The interrupted reply's last token must not carry the attention bit, which belongs only
        // to the acknowledgement.
        EXPECT_EQ(interrupted.back().status & tds::kDoneAttention, 0);
        const auto acknowledged = c.reply();
        ASSERT_EQ(acknowledged.size(), 1u);
        EXPECT_EQ(acknowledged[0].type, 0xFD);
        EXPECT_EQ(acknowledged[0].status, tds::kDoneAttention);
        // The transaction opened before the loop is still open after each interruption.
        EXPECT_EQ(scalarText(c, "select @@trancount"), "1");
    }
    EXPECT_EQ(envTypes(c.batch("commit")), std::vector<std::uint8_t> {9});
    EXPECT_EQ(scalarText(c, "select count(*) from ledger"), "1");
}

TEST_F(TdsSessions, WritersWaitForEachOtherAndTimeOutWith1222)
{
    WireClient first = connect();
    WireClient second = connect();
    first.batch("begin tran insert ledger values (1, N'先')");
    // The keys differ, yet the second writer is expected to wait on the first's open transaction
    // and give up after 200 ms.
    auto tokens = second.batch("set lock_timeout 200 insert ledger values (2, N'后')");
    const auto errors = tokensOf(tokens, 0xAA);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 1222);
    EXPECT_EQ(errors[0].severity, 16);
    EXPECT_EQ(errors[0].text, "Lock request time out period exceeded.");
    EXPECT_EQ(tokens.back().status & tds::kDoneError, tds::kDoneError);
    // Without a limit the second writer goes on once the first commits.
    second.send(tds::PacketType::SqlBatch,
                sqlBatchPayload("set lock_timeout -1 insert ledger values (3, N'等')"));
    // The second's reply is read only after this commit, which lets its waiting insert go on.
    first.batch("commit");
    EXPECT_EQ(errorsOf(second.reply()), "");
    // Ids 1 and 3 are in the table, since 2 was refused.
    EXPECT_EQ(scalarText(first, "select count(*) from ledger"), "2");
}

TEST_F(TdsSessions, BrowseInformationNamesTheBaseTablesAndKeys)
{
    WireClient c = connect();
    c.batch("insert ledger values (1, N'浏览')");
    const char* const query = "select memo as note, id, id + 1 as next from ledger";
    // Without the option, no 0xA4 token is sent.
    EXPECT_TRUE(tokensOf(c.batch(query), 0xA4).empty());
    EXPECT_EQ(errorsOf(c.batch("set no_browsetable on")), "");
    const auto tokens = c.batch(query);
    std::vector<std::uint8_t> order;
    for (const Token& t : tokens)
        order.push_back(t.type);
    // Column metadata, then the tables, then the column sources, then the row and the closing
    // token, as the fields read below show.
    EXPECT_EQ(order, (std::vector<std::uint8_t> {0x81, 0xA4, 0xA5, 0xD1, 0xFD}));
    const auto tables = tokensOf(tokens, 0xA4);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].tables, (std::vector<std::vector<std::string>> {{"dbo", "ledger"}}));
    const auto sources = tokensOf(tokens, 0xA5);
    ASSERT_EQ(sources.size(), 1u);
    using Source = Token::ColumnSource;
    // One entry per select-list column, in order: note carries its base name memo, and id and the
    // computed next carry none.
    EXPECT_EQ(sources[0].sources,
              (std::vector<Source> {{1, 1, 0x20, "memo"}, {2, 1, 0x08, ""}, {3, 0, 0x04, ""}}));
    c.batch("set no_browsetable off");
    EXPECT_TRUE(tokensOf(c.batch(query), 0xA4).empty());
}

TEST_F(TdsSessions, FormatOnlyDescribesResultsAndRunsNothing)
{
    WireClient c = connect();
    EXPECT_EQ(errorsOf(c.batch("set fmtonly on")), "");
    // Neither statement runs: the insert leaves no row, as the count after fmtonly off shows, and
    // the select sends only its column description.
    auto tokens = c.batch("insert ledger values (1, N'不做') select id, memo from ledger");
    const auto columns = tokensOf(tokens, 0x81);
    ASSERT_EQ(columns.size(), 1u);
    ASSERT_EQ(columns[0].columns.size(), 2u);
    EXPECT_EQ(columns[0].columns[1].name, "memo");
    EXPECT_TRUE(tokensOf(tokens, 0xD1).empty());
    // kDoneCount is clear, so no row count is reported.
    EXPECT_EQ(tokens.back().status & tds::kDoneCount, 0);
    c.batch("set fmtonly off");
    EXPECT_EQ(scalarText(c, "select count(*) from ledger"), "0");
}

TEST_F(TdsSessions, NewerTypesTravelAsThemselvesFromTds73On)
{
    const auto typed = [](tds::Kind kind, std::uint8_t scale) {
        tds::ColumnType t;
        t.kind = kind;
        t.scale = scale;
        return t;
    };
    // Parameters of each type, sent as a driver does and selected back (the engine has no time
    // of its own: it is declared as text).
    const std::vector<RpcArgument> arguments = {
        {std::string("select @d as d, @t as t, @d2 as d2, @g as g, cast(@d as date) as c"),
         false,
         {}},
        {std::string("@d date, @t varchar(16), @d2 datetime2, @g uniqueidentifier"), false, {}},
        {std::string("2024-05-06"), false, "@d", typed(tds::Kind::Date, 0)},
        {std::string("07:08:09.123"), false, "@t", typed(tds::Kind::Time, 3)},
        {std::string("2024-05-06 07:08:09.1234567"), false, "@d2", typed(tds::Kind::DateTime2, 7)},
        {std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF"), false, "@g",
         typed(tds::Kind::UniqueIdentifier, 0)},
    };
    // One login at TDS 7.4 and one at 7.2 show how the same result is sent above and below 7.3.
    for (const std::uint32_t version : {tds::kTds74, tds::kTds72}) {
        SCOPED_TRACE(version);
        WireClient c(endpoint_->port());
        ASSERT_EQ(tokensOf(c.login(LiveEndpoint::kPassword, "acct", version), 0xAD).size(), 1u);
        // The first two arguments are the statement and its parameter declarations, sent untyped.
        // The other four are typed values named after the parameters.
        const auto tokens = c.rpc(rpcPayload(10, "", arguments));
        ASSERT_EQ(errorsOf(tokens), "");
        const auto columns = tokensOf(tokens, 0x81);
        const auto rows = tokensOf(tokens, 0xD1);
        ASSERT_EQ(columns.size(), 1u);
        ASSERT_EQ(rows.size(), 1u);
        // The date the engine types as date goes as one from 7.3 on, as text before.
        const tds::Column& date = columns[0].columns.at(4);
        EXPECT_EQ(date.type.kind, version >= tds::kTds73 ? tds::Kind::Date : tds::Kind::NVarChar);
        EXPECT_EQ(columns[0].columns.at(3).type.kind, tds::Kind::UniqueIdentifier);
        const std::vector<sqlengine::Value> expected
            = {std::string("2024-05-06"), std::string("07:08:09.123"),
               std::string("2024-05-06 07:08:09.123"),
               std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::string("2024-05-06")};
        ASSERT_EQ(rows[0].values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const auto* text = std::get_if<std::string>(&rows[0].values[i]);
            ASSERT_NE(text, nullptr);
            // Only the expected text's length is compared, so finer digits are ignored. d2 is sent
            // with seven fractional digits, but only up to "09.123", 23 characters, is checked.
            EXPECT_EQ(text->substr(0, std::get<std::string>(expected[i]).size()),
                      std::get<std::string>(expected[i]));
        }
    }
}

// A client that connects and never logs in is let go, so it cannot hold a thread for ever; a
// logged-in client may stay idle far longer than that.
TEST(TdsLoginDeadline, OnlyClientsThatNeverLogInAreLetGo)
{
    // The 300 ms login deadline is set in the listener settings the endpoint starts with.
    LiveEndpoint endpoint("acct", "create table t (n int)", [](tds::ListenerSettings& s) {
        s.loginTimeout = std::chrono::milliseconds(300);
    });
    // Connects and sends nothing at all.
    WireClient silent(endpoint.port());
    // Waits up to ten seconds for the server to count the connection, then up to ten more for it
    // to let the connection go.
    for (int i = 0; i < 1000 && endpoint.listener().connectionCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(endpoint.listener().connectionCount(), 1u) << "the silent client is served";
    for (int i = 0; i < 1000 && endpoint.listener().connectionCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(endpoint.listener().connectionCount(), 0u);

    WireClient idle(endpoint.port());
    const auto tokens = idle.login(LiveEndpoint::kPassword, "acct");
    ASSERT_EQ(tokensOf(tokens, 0xAD).size(), 1u) << errorsOf(tokens);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // three login deadlines
    EXPECT_EQ(tokensOf(idle.batch("select 1 as n"), 0xD1).size(), 1u);
    // The idle logged-in client is still the one connection being served.
    EXPECT_EQ(endpoint.listener().connectionCount(), 1u);
}
