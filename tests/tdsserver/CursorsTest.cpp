// API server cursors over RPC against the live endpoint: opened by procedure id and by name,
// fetched every way, closed, prepared, and refused with SQL Server's errors.
#include "LiveEndpoint.h"

#include "tdsserver/Cursor.h"

#include <gtest/gtest.h>

using namespace tdstest;
using sqlengine::Value;

namespace {

// The fixed procedure ids of the sp_cursor procedures, sent in place of a name in an RPC request.
enum ProcedureId : std::uint16_t {
    kCursorOpen = 2,
    kCursorPrepare = 3,
    kCursorExecute = 4,
    kCursorPrepExec = 5,
    kCursorUnprepare = 6,
    kCursorFetch = 7,
    kCursorOption = 8,
    kCursorClose = 9,
};

// Five rows, 1001 to 1005, so that fetch windows of 2 rows end on a window of one row.
const char* const kSetup
    = "create table kemu (code varchar(10) primary key, name nvarchar(20)); "
      "insert kemu values ('1001', N'库存现金'), ('1002', N'银行存款'), ('1003', N'其他货币'), "
      "('1004', N'短期投资'), ('1005', N'应收票据')";

// Ordering by code makes absolute positions 1 to 5 match codes 1001 to 1005 in the fetch traces
// below.
const char* const kAll = "select code, name from kemu order by code";

// Aggregate initialization leaves type unset, so the value is sent as an int or as nvarchar text.
// The default Value is used where only the returned value matters.
RpcArgument out(Value v = {})
{
    return {std::move(v), true, {}};
}

RpcArgument in(Value v)
{
    return {std::move(v), false, {}};
}

// -999 stands for anything but an integer, so a bad value fails a comparison instead of throwing
// from std::get.
std::int64_t integer(const Value& v)
{
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -999;
}

std::vector<std::uint8_t> order(const std::vector<Token>& tokens)
{
    std::vector<std::uint8_t> out;
    for (const Token& t : tokens)
        out.push_back(t.type);
    return out;
}

// These are the values of the RETURNVALUE (0xAC) tokens, in the order they arrive; at(0) throws if
// a token has no value.
std::vector<std::int64_t> returned(const std::vector<Token>& tokens)
{
    std::vector<std::int64_t> out;
    for (const Token& t : tokensOf(tokens, 0xAC))
        out.push_back(integer(t.values.at(0)));
    return out;
}

// The single RETURNSTATUS (0x79) value, or -999 when there is none or more than one.
std::int32_t returnStatus(const std::vector<Token>& tokens)
{
    const auto status = tokensOf(tokens, 0x79);
    return status.size() == 1 ? status[0].number : -999;
}

// The codes of the rows fetched, each checked for its row status.
std::vector<std::string> codes(const std::vector<Token>& tokens)
{
    // Both ROW (0xD1) and NBCROW (0xD2) tokens are read. Each must hold code, name and the hidden
    // ROWSTAT column. std::get throws if the code comes back as anything but text.
    std::vector<std::string> out;
    for (const Token& t : tokens) {
        if (t.type != 0xD1 && t.type != 0xD2)
            continue;
        EXPECT_EQ(t.values.size(), 3u);
        EXPECT_EQ(integer(t.values.back()), 1);  // ROWSTAT: fetched
        out.push_back(std::get<std::string>(t.values.at(0)));
    }
    return out;
}

// The endpoint is shared by the whole suite, but SetUp gives each test a new connection, so cursor
// and prepared handles do not carry from one test into the next.
class TdsCursors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { endpoint_ = new LiveEndpoint("acct", kSetup); }
    static void TearDownTestSuite()
    {
        delete endpoint_;
        endpoint_ = nullptr;
    }

    void SetUp() override
    {
        client_ = std::make_unique<WireClient>(endpoint_->port());
        // Exactly one LOGINACK means the login into acct was accepted.
        ASSERT_EQ(tokensOf(client_->login(LiveEndpoint::kPassword, "acct"), 0xAD).size(), 1u);
    }

    std::vector<Token> call(std::uint16_t id, const std::vector<RpcArgument>& arguments,
                            std::uint16_t options = 0)
    {
        // An empty name with a non-zero id sends the call by procedure id.
        return client_->rpc(rpcPayload(id, "", arguments, options));
    }

    std::vector<Token> open(const std::string& statement, std::int32_t scroll)
    {
        // The parameters are the handle (output), the statement, the scroll options, the
        // concurrency options and the row count. The last three are outputs because the server
        // answers with what it actually serves.
        return call(kCursorOpen, {out(), in(statement), out(std::int64_t(scroll)),
                                  out(std::int64_t(0x2004)), out(std::int64_t(0))});
    }

    // A cursor's handle, opened on the statement.
    std::int64_t opened(const std::string& statement, std::int32_t scroll = tds::kScrollStatic)
    {
        // The handle is the first RETURNVALUE; 0 means the open returned nothing.
        const auto values = returned(open(statement, scroll));
        return values.empty() ? 0 : values[0];
    }

    // Options 2: no metadata, as drivers fetch.
    std::vector<Token> fetch(std::int64_t handle, std::int32_t type, std::int64_t row = 0,
                             std::int64_t rows = 2)
    {
        // row matters only for absolute and relative fetches. rows is the size of the fetch
        // window, 2 unless given.
        return call(kCursorFetch, {in(handle), in(std::int64_t(type)), in(row), in(rows)},
                    tds::kRpcNoMetadata);
    }

    static LiveEndpoint* endpoint_;
    std::unique_ptr<WireClient> client_;
};

LiveEndpoint* TdsCursors::endpoint_ = nullptr;

}  // namespace

TEST_F(TdsCursors, OpenAnnouncesTheColumnsAndHandsBackHandleOptionsAndCount)
{
    struct Case {
        std::int32_t asked;
        std::int64_t scroll;  // as the cursor is served
        std::int64_t rows;
    };
    const Case cases[] = {
        {tds::kScrollStatic, tds::kScrollStatic, 5},
        {tds::kScrollKeyset, tds::kScrollStatic, 5},
        {tds::kScrollDynamic, tds::kScrollStatic, 5},
        {tds::kScrollForwardOnly, tds::kScrollForwardOnly, -1},
        {tds::kScrollFastForward | 0x2000, tds::kScrollFastForward, -1},
    };
    for (const bool byName : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.asked) + (byName ? " by name" : " by id"));
            const std::vector<RpcArgument> arguments
                = {out(), in(std::string(kAll)), out(std::int64_t(c.asked)),
                   out(std::int64_t(0x2004)), out(std::int64_t(0))};
            const auto tokens = client_->rpc(byName ? rpcPayload(0, "sp_cursoropen", arguments)
                                                    : rpcPayload(kCursorOpen, "", arguments));
            // The reply shape is COLMETADATA, DONEINPROC, RETURNSTATUS, four RETURNVALUEs (handle,
            // scroll, concurrency, row count), then DONEPROC.
            EXPECT_EQ(order(tokens),
                      (std::vector<std::uint8_t> {0x81, 0xFF, 0x79, 0xAC, 0xAC, 0xAC, 0xAC, 0xFE}))
                << errorsOf(tokens);
            const auto& columns = tokens.at(0).columns;
            ASSERT_EQ(columns.size(), 3u);
            EXPECT_EQ(columns[0].name, "code");
            EXPECT_FALSE(columns[1].hidden);
            EXPECT_EQ(columns[2].name, "ROWSTAT");
            EXPECT_TRUE(columns[2].hidden);
            EXPECT_EQ(returnStatus(tokens), 0);
            const auto values = returned(tokens);
            ASSERT_EQ(values.size(), 4u);
            EXPECT_GT(values[0], 0);
            // Keyset and dynamic requests are served as static. The 0x2000 bit asked with fast
            // forward is not echoed back. Forward-only cursors report -1 rows because they do not
            // count ahead.
            EXPECT_EQ(values[1], c.scroll);
            EXPECT_EQ(values[2], tds::kConcurrencyReadOnly);
            EXPECT_EQ(values[3], c.rows);
        }
    }
}

TEST_F(TdsCursors, AStaticCursorFetchesEveryWay)
{
    const std::int64_t handle = opened(kAll);
    struct Case {
        std::int32_t type;
        std::int64_t row;
        std::vector<std::string> codes;
    };
    using tds::CursorFetch;
    const Case cases[] = {
        {tds::kFetchNext, 0, {"1001", "1002"}},
        {tds::kFetchNext, 0, {"1003", "1004"}},
        {tds::kFetchNext, 0, {"1005"}},
        {tds::kFetchNext, 0, {}},
        {tds::kFetchPrevious, 0, {"1004", "1005"}},
        {tds::kFetchFirst, 0, {"1001", "1002"}},
        {tds::kFetchPrevious, 0, {}},
        {tds::kFetchRelative, 3, {"1003", "1004"}},
        {tds::kFetchLast, 0, {"1004", "1005"}},
        {tds::kFetchAbsolute, 2, {"1002", "1003"}},
        {tds::kFetchAbsolute, -1, {"1005"}},
        {tds::kFetchRelative, -2, {"1003", "1004"}},
        {tds::kFetchRefresh, 0, {"1003", "1004"}},
        {tds::kFetchAbsolute, 9, {}},
        {tds::kFetchRelative, -1, {"1005"}},
        {tds::kFetchAbsolute, 0, {}},
    };
    // With 2-row windows: three NEXTs give 1001–1002, 1003–1004 and 1005, and a fourth gives
    // nothing. PREVIOUS from past the end gives 1004–1005. After FIRST, a PREVIOUS before the
    // start gives nothing, and then RELATIVE 3 lands on row 3. ABSOLUTE -1 counts from the end,
    // giving row 5, and RELATIVE -2 from there gives row 3. ABSOLUTE 9 or 0 gives nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.row));
        const auto tokens = fetch(handle, c.type, c.row);
        EXPECT_EQ(errorsOf(tokens), "");
        EXPECT_EQ(codes(tokens), c.codes);
        ASSERT_GE(tokens.size(), 4u);
        EXPECT_EQ(tokens.front().type, 0x81);
        // The token three from the end is DONEINPROC, whose count equals the rows fetched;
        // RETURNSTATUS and DONEPROC follow it.
        const Token& inProc = tokens[tokens.size() - 3];
        EXPECT_EQ(inProc.type, 0xFF);
        EXPECT_EQ(inProc.rows, c.codes.size());
        EXPECT_EQ(returnStatus(tokens), 0);
        EXPECT_EQ(tokens.back().type, 0xFE);
    }
    // Where it stands, and how many rows it has.
    fetch(handle, tds::kFetchAbsolute, 4);
    // An info fetch with two outputs returns the position and the row count. After ABSOLUTE 4
    // these are 4 and 5, and no rows are sent.
    const auto info
        = call(kCursorFetch, {in(handle), in(std::int64_t(tds::kFetchInfo)), out(), out()});
    EXPECT_EQ(returned(info), (std::vector<std::int64_t> {4, 5}));
    EXPECT_TRUE(codes(info).empty());
}

TEST_F(TdsCursors, AFetchWithoutMetadataSendsOnlyThePlaceholder)
{
    const std::int64_t handle = opened(kAll);
    client_->send(tds::PacketType::Rpc, rpcPayload(kCursorFetch, "",
                                                   {in(handle), in(std::int64_t(tds::kFetchNext)),
                                                    in(Value {}), in(std::int64_t(1))},
                                                   tds::kRpcNoMetadata));
    const Bytes bytes = client_->replyBytes();
    ASSERT_GT(bytes.size(), 11u);
    // Bytes 8 to 10 follow the 8-byte packet header: COLMETADATA with column count 0xFFFF, the
    // no-metadata placeholder. The first window therefore held only 1001, and the next fetch
    // continues at 1002.
    EXPECT_EQ((Bytes {bytes[8], bytes[9], bytes[10]}), (Bytes {0x81, 0xFF, 0xFF}));
    // Asked with metadata, the columns come again.
    const auto tokens = call(kCursorFetch, {in(handle), in(std::int64_t(tds::kFetchNext)),
                                            in(Value {}), in(std::int64_t(1))});
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].columns.size(), 3u);
    EXPECT_EQ(codes(tokens), std::vector<std::string> {"1002"});
}

TEST_F(TdsCursors, AForwardOnlyCursorOnlyGoesOn)
{
    const std::int64_t handle = opened(kAll, tds::kScrollForwardOnly);
    EXPECT_EQ(codes(fetch(handle, tds::kFetchNext, 0, 3)),
              (std::vector<std::string> {"1001", "1002", "1003"}));
    const auto refused = fetch(handle, tds::kFetchFirst);
    EXPECT_EQ(errorsOf(refused),
              "16911 sp_cursorfetch: The fetch type FIRST cannot be used with forward only "
              "cursors.\n");
    // The refused FIRST leaves the position where it was, so the next NEXT of 3 gives only the
    // remaining 1004 and 1005.
    EXPECT_EQ(returnStatus(refused), 1);
    EXPECT_EQ(codes(fetch(handle, tds::kFetchNext, 0, 3)),
              (std::vector<std::string> {"1004", "1005"}));
}

TEST_F(TdsCursors, ABadHandleIsRefusedByEveryCall)
{
    const std::int64_t closed = opened(kAll);
    EXPECT_EQ(errorsOf(call(kCursorClose, {in(closed)})), "");
    struct Case {
        std::uint16_t id;
        std::vector<RpcArgument> arguments;
        const char* error;
    };
    // 12345 is 0x3039, which the messages show in hex. A null entry means only 16909 is required,
    // for the closed handle. A null cursor gives 16902 instead.
    const Case cases[] = {
        {kCursorFetch,
         {in(std::int64_t(12345)), in(std::int64_t(2)), in(Value {}), in(std::int64_t(1))},
         "16909 sp_cursorfetch: The cursor identifier value provided (3039) is not valid.\n"},
        {kCursorFetch,
         {in(closed), in(std::int64_t(2)), in(Value {}), in(std::int64_t(1))},
         nullptr},
        {kCursorClose, {in(closed)}, nullptr},
        {kCursorOption,
         {in(std::int64_t(12345)), in(std::int64_t(2)), in(std::string("c"))},
         "16909 sp_cursoroption: The cursor identifier value provided (3039) is not valid.\n"},
        {kCursorClose,
         {in(Value {})},
         "16902 sp_cursorclose: The value of parameter 'cursor' is invalid.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto tokens = call(c.id, c.arguments);
        if (c.error)
            EXPECT_EQ(errorsOf(tokens), c.error);
        else
            EXPECT_NE(errorsOf(tokens).find("16909 "), std::string::npos) << errorsOf(tokens);
        // Every refusal returns status 1 and ends in a DONEPROC carrying the error flag.
        EXPECT_EQ(returnStatus(tokens), 1);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, 0xFE);
        EXPECT_EQ(tokens.back().status & tds::kDoneError, tds::kDoneError);
    }
    // The connection goes on.
    EXPECT_EQ(codes(fetch(opened(kAll), tds::kFetchLast, 0, 1)), std::vector<std::string> {"1005"});
}

TEST_F(TdsCursors, StatementsThatGiveNoCursor)
{
    struct Case {
        const char* statement;
        const char* errors;
        std::int32_t status;
    };
    // An update gives no cursor and no error. A missing table gives 208 and then 16945. Two
    // statements give 16937. The return status is the first error number, and all four
    // RETURNVALUEs still come, with handle 0.
    const Case cases[] = {
        {"update kemu set name = name where code = '1001'", "", 0},
        {"select * from nothere",
         "208 Invalid object name 'nothere'.\n16945 The cursor was not declared.\n", 208},
        {"select 1 select 2",
         "16937 A server cursor cannot be opened on the given statement or statements. Use a "
         "default result set or client cursor.\n16945 The cursor was not declared.\n",
         16937},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const auto tokens = open(c.statement, tds::kScrollStatic);
        EXPECT_EQ(errorsOf(tokens), c.errors);
        EXPECT_TRUE(tokensOf(tokens, 0x81).empty());
        EXPECT_EQ(returnStatus(tokens), c.status);
        const auto values = returned(tokens);
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[0], 0);
    }
    // Opened with these options, the same update adds one INFO, 16954, saying it ran directly.
    const auto direct = open("update kemu set name = name where code = '1001'", 8);
    const auto infos = tokensOf(direct, 0xAB);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].number, 16954);
    EXPECT_EQ(infos[0].text, "Executing SQL directly; no cursor.");
}

TEST_F(TdsCursors, ParameterizedAndPreparedCursors)
{
    const Value declarations = std::string("@from varchar(10)");
    const Value statement = std::string("select code, name from kemu where code >= @from");
    // sp_cursoropen with PARAMETERIZED_STMT: the declarations, then the values.
    auto tokens
        = call(kCursorOpen, {out(), in(statement), out(std::int64_t(tds::kScrollStatic | 0x1000)),
                             out(std::int64_t(1)), out(std::int64_t(0)), in(declarations),
                             in(std::string("1004"))});
    ASSERT_EQ(returned(tokens).size(), 4u) << errorsOf(tokens);
    // The fourth returned value is the row count: 2 rows, 1004 and 1005, are at or after the
    // parameter's value 1004.
    EXPECT_EQ(returned(tokens)[3], 2);
    EXPECT_EQ(codes(fetch(returned(tokens)[0], tds::kFetchNext, 0, 5)),
              (std::vector<std::string> {"1004", "1005"}));

    // Prepared once, executed twice: each execution its own cursor.
    tokens = call(kCursorPrepare, {out(), in(declarations), in(statement), in(std::int64_t(0)),
                                   out(std::int64_t(tds::kScrollStatic)), out(std::int64_t(1))});
    // The three returned values start with the prepared handle; each execution then takes that
    // handle, the cursor options and the parameter values.
    ASSERT_EQ(returned(tokens).size(), 3u) << errorsOf(tokens);
    const std::int64_t prepared = returned(tokens)[0];
    std::vector<std::int64_t> cursors;
    for (const char* from : {"1003", "1005"}) {
        tokens = call(kCursorExecute,
                      {in(prepared), out(), out(std::int64_t(tds::kScrollStatic)),
                       out(std::int64_t(1)), out(std::int64_t(0)), in(std::string(from))});
        ASSERT_EQ(returned(tokens).size(), 4u) << errorsOf(tokens);
        cursors.push_back(returned(tokens)[0]);
    }
    EXPECT_NE(cursors[0], cursors[1]);
    // A window of 5 asked at LAST returns all three rows of the cursor started at 1003, and only
    // 1005 for the other cursor.
    EXPECT_EQ(codes(fetch(cursors[0], tds::kFetchLast, 0, 5)),
              (std::vector<std::string> {"1003", "1004", "1005"}));
    EXPECT_EQ(codes(fetch(cursors[1], tds::kFetchFirst, 0, 5)), std::vector<std::string> {"1005"});
    EXPECT_EQ(returnStatus(call(kCursorUnprepare, {in(prepared)})), 0);
    // Once unprepared, the same handle is refused with 8179 naming it.
    EXPECT_EQ(errorsOf(call(kCursorUnprepare, {in(prepared)})),
              "8179 Could not find prepared statement with handle " + std::to_string(prepared)
                  + ".\n");

    // Prepared and executed in one call: both handles come back.
    tokens
        = call(kCursorPrepExec, {out(), out(), in(declarations), in(statement), in(std::int64_t(0)),
                                 out(std::int64_t(tds::kScrollForwardOnly)), out(std::int64_t(1)),
                                 out(std::int64_t(0)), in(std::string("1002"))});
    const auto values = returned(tokens);
    // The five returned values are the prepared handle, the cursor handle, the scroll options
    // served, then the remaining outputs.
    ASSERT_EQ(values.size(), 5u) << errorsOf(tokens);
    EXPECT_GT(values[0], 0);
    EXPECT_GT(values[1], 0);
    EXPECT_EQ(values[2], tds::kScrollForwardOnly);
    EXPECT_EQ(codes(fetch(values[1], tds::kFetchNext, 0, 2)),
              (std::vector<std::string> {"1002", "1003"}));
    EXPECT_EQ(returnStatus(call(kCursorOption, {in(values[1]), in(std::int64_t(2)),
                                                in(std::string("kemu_cursor"))})),
              0);
}

TEST_F(TdsCursors, AConnectionHoldsABoundedNumberOfCursors)
{
    std::vector<std::int64_t> handles;
    std::vector<Token> refused;
    // The loop opens cursors until the first refusal, trying at most 300. Exactly 256 succeed and
    // the next gets 701.
    for (int i = 0; i < 300 && refused.empty(); ++i) {
        const auto tokens = open("select code from kemu where code = '1001'", 8);
        if (errorsOf(tokens).empty())
            handles.push_back(returned(tokens).at(0));
        else
            refused = tokens;
    }
    EXPECT_EQ(handles.size(), 256u);
    EXPECT_EQ(errorsOf(refused), "701 There is insufficient system memory in resource pool "
                                 "'default' to run this query.\n");
    // Closing one makes room again.
    call(kCursorClose, {in(handles[0])});
    // Closing one of the 256 frees a place, so a new open returns a handle again.
    EXPECT_GT(opened(kAll), 0);
}
