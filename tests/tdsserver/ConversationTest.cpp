// A whole connection over bytes: prelogin, login, batches, errors and cancels, against a
// scripted backend.
#include "ClientBytes.h"
#include "tdsserver/Connection.h"
#include "tdsserver/Prelogin.h"

#include <gtest/gtest.h>

using namespace tds;
using namespace tdstest;

namespace {

// A backend session that answers a few fixed batch texts and records transaction calls in log.
// T-SQL batches append their text to log, while begin(), commit() and rollback() append their own
// words. Any other batch just finishes with no count.
class ScriptedSession : public BackendSession {
public:
    explicit ScriptedSession(std::string* database) : database_(database) {}
    void run(const std::string& batch, BatchSink& sink) override
    {
        if (batch == "rows") {
            ColumnType t;
            t.kind = Kind::NVarChar;
            t.length = 10;
            sink.resultSet({{"name", t, true, {}}});
            // 500 rows are enough to span several 512-byte packets and to give a queued attention
            // time to land mid-batch. Each row text, "第0" to "第499", fits the length of 10.
            // Returning on cancelled() leaves the statement without statementDone, so the
            // connection itself must end the interrupted reply.
            for (int i = 0; i < 500; ++i) {
                if (sink.cancelled())
                    return;
                sink.row({std::string("第") + std::to_string(i)});
            }
            sink.statementDone(500, false);
        } else if (batch == "error then rows") {
            // The error is followed by a DONE flagged as an error, and then a second result comes
            // in the same batch. ErrorIsFollowedByTheNextResultSet checks that this gives
            // DONE_ERROR together with DONE_MORE.
            sink.message({208, 1, 16, "Invalid object name 'x'.", {}, 1});
            sink.statementDone(std::nullopt, true);
            ColumnType t;
            sink.resultSet({{"n", t, true, {}}});
            sink.row({std::int64_t(1)});
            sink.statementDone(1, false);
        } else if (batch == "begin tran" || batch == "commit" || batch == "rollback") {
            log += batch + ";";
            // The transaction event is what the connection turns into an ENVCHANGE carrying a
            // descriptor. TransactionsCarryTheirDescriptors expects type 8 for Begun, 9 for
            // Committed and 10 for RolledBack.
            sink.transaction(batch == "begin tran" ? TransactionEvent::Begun
                             : batch == "commit"   ? TransactionEvent::Committed
                                                   : TransactionEvent::RolledBack);
            sink.statementDone(std::nullopt, false);
        } else if (batch == "use other") {
            *database_ = "other";
            sink.statementDone(std::nullopt, false);
        } else {
            sink.statementDone(std::nullopt, false);
        }
    }
    // Every RPC, whatever its procedure or arguments, gets a return status of 0 and a DONEPROC.
    void call(const RpcCall&, BatchSink& sink) override
    {
        sink.returnStatus(0);
        sink.done(DoneKind::DoneProc, std::nullopt, false);
    }
    std::string database() const override { return *database_; }
    void begin() override { log += "begin;"; }
    void commit() override
    {
        // Commit fails with 3902 only while log is still empty. Any earlier T-SQL transaction
        // batch or begin() makes log non-empty, which is why a commit request after a T-SQL begin
        // succeeds.
        if (log.empty())
            throw sqlengine::SqlError(
                3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
        log += "commit;";
    }
    void rollback() override { log += "rollback;"; }
    std::string log;

private:
    std::string* database_;
};

class ScriptedBackend : public Backend {
public:
    // The user name is ignored; only the password and the database decide here. The "another user"
    // case still expects 18456 from the connection.
    std::unique_ptr<BackendSession> open(const std::string&, const std::string& password,
                                         const std::string& database) override
    {
        if (password != "right")
            throw sqlengine::SqlError(18456, "Login failed for user 'sa'.", 14);
        if (database == "missing")
            throw sqlengine::SqlError(
                4060, "Cannot open database \"missing\" requested by the login. The login failed.",
                11);
        // The database is stored in the backend and reached through the session's pointer. A "use
        // other" batch therefore changes what database() reports, and the backend must outlive
        // every session it opens.
        database_ = database;
        return std::make_unique<ScriptedSession>(&database_);
    }
    std::string database_;
};

// Collects what the server sends; input queued here shows up as arriving mid-batch.
class RecordingTransport : public Transport {
public:
    // Sending appends to sent and always reports success, so the connection never sees a failed
    // peer.
    bool send(const Bytes& bytes) override
    {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return true;
    }
    // Whatever is queued in arriving is handed over once and then cleared, so a queued attention
    // reaches the connection a single time.
    void poll(MessageAssembler& input) override
    {
        input.feed(arriving.data(), arriving.size());
        arriving.clear();
    }
    Bytes take()
    {
        Bytes out;
        // The swap leaves sent empty, so the next take() returns only the bytes sent after this
        // one.
        out.swap(sent);
        return out;
    }
    Bytes sent, arriving;
};

class TdsConversation : public ::testing::Test {
protected:
    // frame() splits the payload into packets of at most packetSize bytes. receive() returns false
    // when the connection ends, as it does after a failed login, a broken stream, or a request
    // made before login.
    bool send(PacketType type, const Bytes& payload, std::size_t packetSize = 4096)
    {
        const Bytes bytes = frame(type, payload, packetSize);
        return connection.receive(bytes.data(), bytes.size());
    }
    std::vector<Token> login(LoginFields fields)
    {
        EXPECT_TRUE(send(PacketType::Prelogin, preloginRequest()));
        // The prelogin reply is thrown away, so that the next take() holds only the login's reply.
        transport.take();
        loginAccepted = send(PacketType::Login7, login7Payload(fields));
        // The reply is parsed with the version the login asked for, because token layouts depend
        // on it.
        return readReplies(transport.take(), fields.version);
    }
    std::vector<Token> batch(const std::string& text, std::uint32_t version = kTds74)
    {
        EXPECT_TRUE(send(PacketType::SqlBatch, sqlBatchPayload(text, version)));
        return readReplies(transport.take(), version);
    }

    // Connection is built from backend and transport, so they are declared first. Members are
    // constructed in declaration order and destroyed in reverse, so both exist for the whole life
    // of connection.
    ScriptedBackend backend;
    RecordingTransport transport;
    Connection connection {backend, transport};
    bool loginAccepted = false;
};

}  // namespace

TEST_F(TdsConversation, PreloginRefusesEncryptionAndMars)
{
    ASSERT_TRUE(send(PacketType::Prelogin, preloginRequest()));
    MessageAssembler a(1 << 16);
    const Bytes reply = transport.take();
    a.feed(reply.data(), reply.size());
    Message m;
    ASSERT_EQ(a.next(&m), Parse::Complete);
    EXPECT_EQ(m.type, PacketType::Reply);
    // The prelogin reply is a single Reply message. It answers that encryption is not supported
    // and that MARS is off.
    EXPECT_EQ(parsePrelogin(m.payload).encryption, Encryption::NotSupported);
    EXPECT_FALSE(parsePrelogin(m.payload).mars);
}

TEST_F(TdsConversation, LoginAsSaAnswersAsSqlServerDoes)
{
    LoginFields f;
    f.password = "right";
    f.database = "账套";
    f.packetSize = 8192;
    const auto tokens = login(f);
    ASSERT_TRUE(loginAccepted);
    const auto acks = tokensOf(tokens, 0xAD);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].version, kTds74);
    const auto env = tokensOf(tokens, 0xE3);
    // The four ENVCHANGEs come in a fixed order: database, collation, language and packet size.
    // The packet size echoes the 8192 that was asked for, as text. 5701 and 5703 are the INFO
    // messages for the changed database and language.
    ASSERT_EQ(env.size(), 4u);
    EXPECT_EQ(env[0].envType, 1);
    EXPECT_EQ(env[0].newValue, "账套");
    EXPECT_EQ(env[1].envType, 7);
    EXPECT_EQ(env[2].newValue, "us_english");
    EXPECT_EQ(env[3].envType, 4);
    EXPECT_EQ(env[3].newValue, "8192");
    const auto infos = tokensOf(tokens, 0xAB);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].number, 5701);
    EXPECT_EQ(infos[1].number, 5703);
    EXPECT_EQ(tokens.back().type, 0xFD);
    EXPECT_EQ(tokens.back().status, 0);
}

TEST_F(TdsConversation, WrongLoginsFailWith18456AndClose)
{
    struct Case {
        const char* name;
        std::string user, password, database;
        std::int32_t number;
    };
    const Case cases[] = {
        {"wrong password", "sa", "wrong", "", 18456},
        {"another user", "guest", "right", "", 18456},
        {"missing database", "sa", "right", "missing", 4060},
    };
    // Each case gets its own backend, transport and connection, because a failed login ends its
    // connection.
    for (const Case& c : cases) {
        ScriptedBackend b;
        RecordingTransport t;
        Connection conn(b, t);
        LoginFields f;
        f.user = c.user;
        f.password = c.password;
        f.database = c.database;
        const Bytes bytes = frame(PacketType::Login7, login7Payload(f));
        EXPECT_FALSE(conn.receive(bytes.data(), bytes.size())) << c.name;
        const auto tokens = readReplies(t.take());
        const auto errors = tokensOf(tokens, 0xAA);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].number, c.number) << c.name;
        if (c.number == 18456) {
            EXPECT_EQ(errors[0].text, "Login failed for user '" + c.user + "'.");
        }
        // After the single ERROR, the final DONE carries the error flag, and no LOGINACK is ever
        // sent.
        EXPECT_EQ(tokens.back().status, kDoneError) << c.name;
        EXPECT_TRUE(tokensOf(tokens, 0xAD).empty()) << c.name;
    }
}

TEST_F(TdsConversation, BatchRowsComeInPacketsOfTheNegotiatedSize)
{
    LoginFields f;
    f.password = "right";
    f.packetSize = 512;
    login(f);
    ASSERT_TRUE(send(PacketType::SqlBatch, sqlBatchPayload("rows"), 512));
    const Bytes reply = transport.take();
    for (std::size_t at = 0; at < reply.size();) {
        // Bytes 2 and 3 of each packet header hold the packet's whole length in big-endian order,
        // header included; for example 0x02 0x00 gives 512. Stepping by that length visits every
        // packet and checks none exceeds the negotiated 512.
        const std::size_t length = std::size_t(reply[at + 2] << 8) | reply[at + 3];
        ASSERT_LE(length, 512u);
        at += length;
    }
    const auto tokens = readReplies(reply);
    // Although the rows span many packets, the column metadata (0x81) is sent once, and the final
    // DONE carries the count of 500.
    EXPECT_EQ(tokensOf(tokens, 0x81).size(), 1u);
    const auto rows = tokensOf(tokens, 0xD1);
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows[499].values[0], sqlengine::Value(std::string("第499")));
    EXPECT_EQ(tokens.back().type, 0xFD);
    EXPECT_EQ(tokens.back().status, kDoneCount);
    EXPECT_EQ(tokens.back().rows, 500u);
}

TEST_F(TdsConversation, ErrorIsFollowedByTheNextResultSet)
{
    LoginFields f;
    f.password = "right";
    login(f);
    // Under 7.1 a separate connection logs in, because the fixture's connection has already
    // negotiated 7.4. Only the survival of the error and the row is checked before continue skips
    // the exact 7.4 token order.
    for (std::uint32_t version : {kTds74, kTds71}) {
        if (version == kTds71) {
            RecordingTransport t;
            ScriptedBackend b;
            Connection old(b, t);
            f.version = kTds71;
            const Bytes bytes = frame(PacketType::Login7, login7Payload(f));
            ASSERT_TRUE(old.receive(bytes.data(), bytes.size()));
            EXPECT_EQ(tokensOf(readReplies(t.take(), kTds71), 0xAD)[0].version, kTds71);
            const Bytes b2
                = frame(PacketType::SqlBatch, sqlBatchPayload("error then rows", kTds71));
            ASSERT_TRUE(old.receive(b2.data(), b2.size()));
            const auto tokens = readReplies(t.take(), kTds71);
            ASSERT_EQ(tokensOf(tokens, 0xAA).size(), 1u);
            EXPECT_EQ(tokensOf(tokens, 0xD1).size(), 1u);
            continue;
        }
        const auto tokens = batch("error then rows");
        // The five tokens are: ERROR, a DONE with error and more (more results follow),
        // COLMETADATA, ROW, and a final DONE with the count.
        ASSERT_EQ(tokens.size(), 5u);
        EXPECT_EQ(tokens[0].type, 0xAA);
        EXPECT_EQ(tokens[0].number, 208);
        EXPECT_EQ(tokens[1].type, 0xFD);
        EXPECT_EQ(tokens[1].status, kDoneError | kDoneMore);
        EXPECT_EQ(tokens[2].type, 0x81);
        EXPECT_EQ(tokens[3].type, 0xD1);
        EXPECT_EQ(tokens[4].status, kDoneCount);
    }
}

TEST_F(TdsConversation, DatabaseChangeIsAnnounced)
{
    LoginFields f;
    f.password = "right";
    login(f);
    const auto tokens = batch("use other");
    const auto env = tokensOf(tokens, 0xE3);
    ASSERT_EQ(env.size(), 1u);
    EXPECT_EQ(env[0].newValue, "other");
    // The old value is master even though the login named no database.
    EXPECT_EQ(env[0].oldValue, "master");
    EXPECT_EQ(tokensOf(tokens, 0xAB)[0].number, 5701);
    EXPECT_EQ(tokens.back().type, 0xFD);
}

TEST_F(TdsConversation, TransactionsCarryTheirDescriptorsWhicheverWayTheyBeginAndEnd)
{
    LoginFields f;
    f.password = "right";
    login(f);
    // Each reply must hold exactly one ENVCHANGE and end with a bare DONE_FINAL. An empty Token is
    // returned when the ENVCHANGE is missing, so the checks below fail instead of indexing an
    // empty vector.
    const auto transactionChange = [](const std::vector<Token>& tokens) {
        const auto env = tokensOf(tokens, 0xE3);
        EXPECT_EQ(env.size(), 1u);
        EXPECT_EQ(tokens.back().type, 0xFD);
        EXPECT_EQ(tokens.back().status, kDoneFinal);  // no DONE_INXACT, as SQL Server
        return env.empty() ? Token {} : env[0];
    };
    const auto manager = [&](TransactionRequest request) {
        EXPECT_TRUE(send(PacketType::TransactionManager, transactionPayload(request)));
        return readReplies(transport.take());
    };
    // T-SQL begin, T-SQL commit.
    const Token begun = transactionChange(batch("begin tran"));
    EXPECT_EQ(begun.envType, 8);
    EXPECT_EQ(begun.newBytes.size(), 8u);
    EXPECT_TRUE(begun.oldBytes.empty());
    const Token committed = transactionChange(batch("commit"));
    EXPECT_EQ(committed.envType, 9);
    EXPECT_EQ(committed.oldBytes, begun.newBytes);
    EXPECT_TRUE(committed.newBytes.empty());
    // A request begins, T-SQL rolls back.
    const Token second = transactionChange(manager(TransactionRequest::Begin));
    EXPECT_EQ(second.envType, 8);
    // Every transaction gets a new 8-byte descriptor. Its end carries that descriptor as the old
    // value and an empty new value, whichever of T-SQL or a transaction-manager request began or
    // ended it.
    EXPECT_NE(second.newBytes, begun.newBytes);
    const Token rolledBack = transactionChange(batch("rollback"));
    EXPECT_EQ(rolledBack.envType, 10);
    EXPECT_EQ(rolledBack.oldBytes, second.newBytes);
    // T-SQL begins, a request commits.
    const Token third = transactionChange(batch("begin tran"));
    const Token byRequest = transactionChange(manager(TransactionRequest::Commit));
    EXPECT_EQ(byRequest.envType, 9);
    EXPECT_EQ(byRequest.oldBytes, third.newBytes);
}

TEST_F(TdsConversation, OlderClientsHearNothingOfDescriptors)
{
    LoginFields f;
    f.password = "right";
    f.version = kTds71;
    login(f);
    for (const char* text : {"begin tran", "commit"}) {
        const auto tokens = batch(text, kTds71);
        // A TDS 7.1 client still sees its transaction statements finish, but gets no ENVCHANGE for
        // them.
        EXPECT_TRUE(tokensOf(tokens, 0xE3).empty()) << text;
        EXPECT_EQ(tokens.back().status, kDoneFinal) << text;
    }
}

TEST_F(TdsConversation, AttentionStopsTheBatchAndTheConnectionGoesOn)
{
    LoginFields f;
    f.password = "right";
    login(f);
    // The attention is queued before the batch is sent, so it reaches the connection only through
    // poll() while the rows are being produced.
    transport.arriving = frame(PacketType::Attention, {});
    ASSERT_TRUE(send(PacketType::SqlBatch, sqlBatchPayload("rows")));
    // The interrupted reply ends, and the acknowledgement follows as a message of its own.
    MessageAssembler replies(1 << 20);
    const Bytes bytes = transport.take();
    replies.feed(bytes.data(), bytes.size());
    Message interrupted, acknowledged;
    ASSERT_EQ(replies.next(&interrupted), Parse::Complete);
    ASSERT_EQ(replies.next(&acknowledged), Parse::Complete);
    EXPECT_EQ(replies.next(&acknowledged), Parse::Incomplete);
    // Each assembled payload is framed again as a Reply, so that readReplies can parse it as a
    // stream of its own.
    auto tokens = readReplies(frame(PacketType::Reply, interrupted.payload));
    EXPECT_LT(tokensOf(tokens, 0xD1).size(), 500u);
    // The interrupted reply ends with fewer than 500 rows and without the attention bit. The
    // second message holds only a DONE whose status is exactly kDoneAttention.
    EXPECT_EQ(tokens.back().status & kDoneAttention, 0);
    tokens = readReplies(frame(PacketType::Reply, acknowledged.payload));
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].status, kDoneAttention);
    // The attention itself, taken after the reply, is not answered a second time.
    EXPECT_TRUE(connection.receive(nullptr, 0));
    EXPECT_TRUE(transport.take().empty());
    // A full 500-row batch afterwards shows the attention left no cancel pending.
    tokens = batch("rows");
    EXPECT_EQ(tokensOf(tokens, 0xD1).size(), 500u);
    // An attention between batches is answered on its own.
    ASSERT_TRUE(send(PacketType::Attention, {}));
    tokens = readReplies(transport.take());
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].status, kDoneAttention);
}

TEST_F(TdsConversation, BrokenStreamsCloseTheConnection)
{
    LoginFields f;
    f.password = "right";
    login(f);
    // A malformed batch payload makes receive() return false, and endReason() holds a non-empty
    // explanation.
    EXPECT_FALSE(send(PacketType::SqlBatch, {4, 0, 0, 0, 's'}));
    EXPECT_FALSE(connection.endReason().empty());
}

TEST_F(TdsConversation, RequestsBeforeLoginAreRefused)
{
    // Before login a batch is refused without any reply bytes.
    EXPECT_FALSE(send(PacketType::SqlBatch, sqlBatchPayload("rows")));
    EXPECT_TRUE(transport.take().empty());
}
