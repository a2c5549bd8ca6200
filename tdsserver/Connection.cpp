/*
 * Drives one client connection through prelogin, login and requests, and sends each reply through
 * the transport. receive feeds bytes to the message parser and hands each complete message to
 * handle, which dispatches by phase. The phase moves from Prelogin to Login to Ready, and to
 * Closed on any fault, after which every call returns false. Batch and RPC replies are streamed by
 * Reply, a BatchSink that sends tokens packet by packet while the session runs. Attentions
 * answered inside a reply are counted so the Attention message itself gets no second answer.
 */
#include "tdsserver/Connection.h"

#include "tdsserver/Login7.h"
#include "tdsserver/Requests.h"

#include <algorithm>
#include <optional>

namespace tds {

namespace {

constexpr const char* kProgramName = "Microsoft SQL Server";
constexpr const char* kLanguage = "us_english";

// Case-insensitive, so SA and Sa match too. Every other login is refused before the backend is
// asked.
bool isSa(const std::string& login)
{
    std::string lower = login;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "sa";
}

}  // namespace

// The reply to one request: tokens go out packet by packet as they are written. The last
// DONE is held back until it is known whether more follows.
class Connection::Reply : public BatchSink {
public:
    explicit Reply(Connection& c) : c_(c), tokens_(c.output_.body(), c.version_) {}

    TokenWriter& tokens() { return tokens_; }

    void resultSet(const std::vector<Column>& columns) override
    {
        if (stopped())
            return;
        // A DONE still held goes out first, with the more bit set, since something follows it.
        // Every event below does the same.
        flushDone(kDoneMore);
        columns_ = columns;
        tokens_.columnMetadata(columns);
        // Browse information is added only when the client turned that option on.
        if (c_.options_.browseInfo)
            tokens_.browseInfo(columns, c_.session_->database());
        push();
    }

    void resultSetKnown(const std::vector<Column>& columns) override
    {
        if (stopped())
            return;
        flushDone(kDoneMore);
        columns_ = columns;
        tokens_.noMetadata();
        push();
    }

    void row(const std::vector<sqlengine::Value>& values) override
    {
        if (stopped())
            return;
        try {
            tokens_.row(columns_, values);
        } catch (const sqlengine::SqlError& e) {
            // A value the writer cannot encode ends the batch: abort sets aborted_, so every later
            // event is dropped.
            abort(e);
            return;
        }
        push();
    }

    void done(DoneKind kind, std::optional<std::uint64_t> rows, bool failed) override
    {
        if (stopped())
            return;
        flushDone(kDoneMore);
        noteDatabase();
        pendingKind_ = kind;
        // Nothing is written yet. If the statement saw an error message, the DONE gets the error
        // bit even when failed is false. errorSeen_ is then cleared so the next statement starts
        // clean.
        pending_ = std::uint16_t((rows ? kDoneCount : 0) | (failed ? kDoneError : 0)
                                 | (errorSeen_ ? kDoneError : 0));
        pendingRows_ = rows.value_or(0);
        errorSeen_ = false;
    }

    void message(const ServerMessage& m) override
    {
        if (stopped())
            return;
        flushDone(kDoneMore);
        tokens_.message(m, c_.settings_.serverName);
        // Severity above 10 counts as an error; 10 or below is informational.
        if (m.severity > 10)
            errorSeen_ = true;
        push();
    }

    void returnStatus(std::int32_t status) override
    {
        if (stopped())
            return;
        flushDone(kDoneMore);
        tokens_.returnStatus(status);
        push();
    }

    void outputParameter(const std::string& name, const Column& column,
                         const sqlengine::Value& value) override
    {
        if (stopped())
            return;
        flushDone(kDoneMore);
        // If returnValue throws, the half-written token is cut off before the error goes out.
        const std::size_t before = tokens_.size();
        try {
            tokens_.returnValue(ordinal_++, name, column, value);
        } catch (const sqlengine::SqlError& e) {
            tokens_.truncate(before);
            abort(e);
            return;
        }
        push();
    }

    void transaction(TransactionEvent event) override
    {
        // The state follows the engine even when nothing more goes out.
        if (stopped()) {
            // With no writer, the transaction number is still kept in step but no token is
            // written.
            c_.noteTransaction(nullptr, event);
            return;
        }
        flushDone(kDoneMore);
        c_.noteTransaction(&tokens_, event);
        push();
    }

    bool cancelled() override { return stopped(); }

    // Ends the reply: the held DONE goes out as the final one. After a cancel the
    // acknowledgement (DONE_ATTN) follows as a message of its own: clients that read message
    // by message (tedious) end the interrupted reply first and look for it in the next one.
    bool finish()
    {
        // After an attention, no change of database is reported.
        if (!attention_)
            noteDatabase();
        // A reply that never held a DONE still ends with one, carrying the error bit if an error
        // message was sent.
        if (!pending_)
            pending_ = std::uint16_t(errorSeen_ ? kDoneError : 0);
        // With 0 as the more bit, the held DONE goes out as the final one.
        flushDone(0);
        Bytes out;
        c_.output_.finish(PacketType::Reply, out);
        if (attention_) {
            tokens_.done(DoneKind::Done, kDoneAttention, 0, 0);
            c_.output_.finish(PacketType::Reply, out);
        }
        return send(out);
    }

    bool answeredAttention() const { return attention_; }

    void setDatabaseBefore(std::string name) { database_ = std::move(name); }

private:
    // A value the wire cannot carry ends the batch with its error, as a conversion error would.
    void abort(const sqlengine::SqlError& e)
    {
        flushDone(kDoneMore);
        tokens_.message({e.number(), 1, 16, e.what(), {}, 1}, c_.settings_.serverName);
        errorSeen_ = true;
        aborted_ = true;
        push();
    }

    bool stopped()
    {
        // The three flags are sticky: once any of them is set, every later call stops at once.
        if (attention_ || gone_ || aborted_)
            return true;
        // A look at the socket costs a system call: every few dozen events is soon enough.
        if (++sincePoll_ < 32)
            return false;
        sincePoll_ = 0;
        c_.transport_.poll(c_.input_);
        attention_ = c_.input_.attentionPending();
        gone_ = gone_ || c_.transport_.closed();
        return attention_ || gone_;
    }

    void flushDone(std::uint16_t more)
    {
        if (!pending_)
            return;
        tokens_.done(pendingKind_, std::uint16_t(*pending_ | more), 0xC1, pendingRows_);
        pending_.reset();
        push();
    }

    void noteDatabase()
    {
        if (!c_.session_)
            return;
        const std::string now = c_.session_->database();
        // An empty database_ means no starting database was set, so nothing is reported. Otherwise
        // each change is sent once and becomes the new starting point.
        if (database_.empty() || now == database_)
            return;
        flushDone(kDoneMore);
        tokens_.envChange(EnvChange::Database, now, database_);
        tokens_.message({5701, 1, 0, "Changed database context to '" + now + "'.", {}, 1},
                        c_.settings_.serverName);
        database_ = now;
    }

    void push()
    {
        Bytes out;
        // Only full packets are sent. The rest stays in the output until more tokens fill it or
        // finish sends it. A failed send marks the peer as gone, so stopped() ends the reply.
        c_.output_.takeFullPackets(PacketType::Reply, out);
        if (!out.empty() && !send(out))
            gone_ = true;
    }

    bool send(const Bytes& out) { return c_.transport_.send(out); }

    Connection& c_;
    TokenWriter tokens_;
    std::vector<Column> columns_;
    std::optional<std::uint16_t> pending_;
    DoneKind pendingKind_ = DoneKind::Done;
    std::uint16_t ordinal_ = 0;
    std::uint64_t pendingRows_ = 0;
    bool errorSeen_ = false;
    bool attention_ = false;
    bool gone_ = false;
    bool aborted_ = false;
    int sincePoll_ = 0;
    std::string database_;
};

Connection::Connection(Backend& backend, Transport& transport, ConnectionSettings settings)
    : backend_(backend),
      transport_(transport),
      settings_(std::move(settings)),
      input_(settings_.maxMessage)
{
}

Connection::~Connection() = default;

// Always returns false, so callers can return end(...) to report that the connection is over.
bool Connection::end(const std::string& reason)
{
    phase_ = Phase::Closed;
    endReason_ = reason;
    return false;
}

bool Connection::receive(const std::uint8_t* data, std::size_t n)
{
    if (phase_ == Phase::Closed)
        return false;
    input_.feed(data, n);
    // Handles every complete message in the bytes fed so far. Returning true means more bytes are
    // needed.
    for (;;) {
        Message message;
        switch (input_.next(&message)) {
        case Parse::Incomplete:
            return true;
        case Parse::Bad:
            return end(input_.fault());
        case Parse::Complete:
            if (!handle(message))
                return false;
            break;
        }
    }
}

bool Connection::handle(Message& message)
{
    // Attention is handled in any phase, before the check for abandoned messages.
    if (message.type == PacketType::Attention)
        return attention();
    if (message.ignored)
        return true;  // the client abandoned the message before its end
    try {
        switch (phase_) {
        case Phase::Prelogin:
            if (message.type == PacketType::Prelogin)
                return prelogin(message);
            // A Login7 is also accepted without a prelogin first.
            [[fallthrough]];
        case Phase::Login:
            if (message.type == PacketType::Login7)
                return login(message);
            return end("expected a login");
        case Phase::Ready:
            if (message.type == PacketType::SqlBatch)
                return batch(message);
            if (message.type == PacketType::Rpc)
                return rpc(message);
            if (message.type == PacketType::TransactionManager)
                return transactionManager(message);
            return end("unsupported request type " + std::to_string(int(message.type)));
        case Phase::Closed:
            return false;
        }
    } catch (const WireError& e) {
        // A malformed request closes the connection, with the parser's text as the reason.
        return end(e.what());
    }
    return false;
}

bool Connection::prelogin(const Message& message)
{
    const PreloginRequest request = parsePrelogin(message.payload);
    PreloginReply reply;
    reply.encryption = transport_.negotiateEncryption(request.encryption);
    output_.body() = writePrelogin(reply);
    Bytes out;
    output_.finish(PacketType::Reply, out);
    phase_ = Phase::Login;
    const bool sent = transport_.send(out);
    // Called whether or not the send worked.
    transport_.preloginAnswered();
    return sent || end("peer gone");
}

bool Connection::login(const Message& message)
{
    const Login7 request = parseLogin7(message.payload);
    const std::uint32_t version = negotiatedVersion(request.tdsVersion);
    // 0 means the client's version is not supported, and the login is refused with 4002.
    if (version != 0)
        version_ = version;
    Reply reply(*this);
    TokenWriter& tokens = reply.tokens();
    // Sends the error and a DONE with the error bit, then closes the connection even if the send
    // failed.
    const auto refuse = [&](const ServerMessage& m) {
        tokens.message(m, settings_.serverName);
        tokens.done(DoneKind::Done, kDoneError, 0, 0);
        Bytes out;
        output_.finish(PacketType::Reply, out);
        transport_.send(out);
        return end("login refused: " + m.text);
    };
    if (version == 0)
        return refuse({4002,
                       1,
                       16,
                       "The incoming tabular data stream (TDS) protocol stream is incorrect.",
                       {},
                       1});
    const ServerMessage loginFailed {
        18456, 1, 14, "Login failed for user '" + request.userName + "'.", {}, 1};
    if (request.integratedSecurity || !isSa(request.userName))
        return refuse(loginFailed);
    const std::string database = request.database.empty() ? "master" : request.database;
    try {
        session_ = backend_.open(request.userName, request.password, database);
    } catch (const sqlengine::SqlError& e) {
        // A wrong password from the backend gets the same message as an unknown login.
        if (e.number() == 18456)
            return refuse(loginFailed);
        // The severity is clamped to 11 to 16, so it always reads as an error: 20 goes out as 16,
        // and 5 as 11.
        return refuse(
            {e.number(), 1, std::uint8_t(std::clamp(e.severity(), 11, 16)), e.what(), {}, 1});
    }
    // A requested size of 0 means the default. Any other size is clamped to the supported range.
    std::size_t packetSize = request.packetSize == 0 ? kDefaultPacketSize : request.packetSize;
    packetSize = std::clamp<std::size_t>(packetSize, kMinPacketSize, kMaxPacketSize);
    const std::string db = session_->database();
    tokens.envChange(EnvChange::Database, db, "master");
    tokens.message({5701, 2, 0, "Changed database context to '" + db + "'.", {}, 1},
                   settings_.serverName);
    tokens.envChangeBytes(EnvChange::Collation, Bytes(kCollation, kCollation + 5), {});
    tokens.envChange(EnvChange::Language, kLanguage, "");
    tokens.message(
        {5703, 1, 0, std::string("Changed language setting to ") + kLanguage + ".", {}, 1},
        settings_.serverName);
    tokens.loginAck(kProgramName);
    tokens.envChange(EnvChange::PacketSize, std::to_string(packetSize),
                     std::to_string(output_.packetSize()));
    tokens.done(DoneKind::Done, kDoneFinal, 0, 0);
    Bytes out;
    output_.finish(PacketType::Reply, out);
    // The packet size changes only after the login reply is finished, so that reply still uses the
    // old size.
    output_.setPacketSize(packetSize);
    input_.setPacketLimit(packetSize);
    phase_ = Phase::Ready;
    return transport_.send(out) || end("peer gone");
}

bool Connection::batch(const Message& message)
{
    const SqlBatch request = parseSqlBatch(message.payload, version_);
    Reply reply(*this);
    reply.setDatabaseBefore(session_->database());
    // nullopt means the text was not taken as options and runs whole. An empty rest means the
    // whole batch was options and is answered by a bare DONE. Otherwise only the rest runs.
    const std::optional<std::string> rest = options_.take(request.text);
    if (!rest)
        session_->run(request.text, reply);
    else if (!rest->empty())
        session_->run(*rest, reply);
    else
        reply.statementDone(std::nullopt, false);
    // The attention was answered inside this reply, so the Attention message that follows is only
    // counted off.
    if (reply.answeredAttention())
        ++attentionsAnswered_;
    return reply.finish() || end("peer gone");
}

bool Connection::rpc(const Message& message)
{
    const std::vector<RpcCall> calls = parseRpc(message.payload, version_);
    Reply reply(*this);
    reply.setDatabaseBefore(session_->database());
    for (const RpcCall& call : calls) {
        // After a cancel, the remaining calls of the request are not run.
        if (reply.cancelled())
            break;
        if (PreparedStatements::handles(call.procedure))
            prepared_.call(call, *session_, reply);
        else if (ServerCursors::handles(call.procedure))
            cursors_.call(call, *session_, reply);
        else
            session_->call(call, reply);
    }
    if (reply.answeredAttention())
        ++attentionsAnswered_;
    return reply.finish() || end("peer gone");
}

bool Connection::sendReply(const std::function<void(TokenWriter&)>& write)
{
    // For replies written all at once: no streaming and no look for attention.
    TokenWriter tokens(output_.body(), version_);
    write(tokens);
    Bytes out;
    output_.finish(PacketType::Reply, out);
    return transport_.send(out) || end("peer gone");
}

namespace {

Bytes descriptorBytes(std::uint64_t descriptor)
{
    Bytes out;
    // The descriptor goes out as 8 bytes, low byte first.
    ByteWriter(out).u64le(descriptor);
    return out;
}

}  // namespace

void Connection::noteTransaction(TokenWriter* tokens, TransactionEvent event)
{
    // Descriptors came with TDS 7.2; older clients know nothing of them.
    if (version_ < kTds72)
        tokens = nullptr;
    if (event == TransactionEvent::Begun) {
        // Each begin takes the next number, starting at 1. Commit or rollback reports the current
        // number and resets it to 0.
        transaction_ = ++lastTransaction_;
        if (tokens)
            tokens->envChangeBytes(EnvChange::BeginTransaction, descriptorBytes(transaction_), {});
        return;
    }
    if (tokens)
        tokens->envChangeBytes(event == TransactionEvent::Committed
                                   ? EnvChange::CommitTransaction
                                   : EnvChange::RollbackTransaction,
                               {}, descriptorBytes(transaction_));
    transaction_ = 0;
}

bool Connection::transactionManager(const Message& message)
{
    const TransactionManagerRequest request = parseTransactionManager(message.payload, version_);
    const auto type = TransactionRequest(request.type);
    return sendReply([&](TokenWriter& tokens) {
        try {
            if (type == TransactionRequest::Begin) {
                session_->begin();
                noteTransaction(&tokens, TransactionEvent::Begun);
            } else if (type == TransactionRequest::Commit || type == TransactionRequest::Rollback) {
                const bool commit = type == TransactionRequest::Commit;
                if (commit)
                    session_->commit();
                else
                    session_->rollback();
                noteTransaction(&tokens, commit ? TransactionEvent::Committed
                                                : TransactionEvent::RolledBack);
                // The client asked for a new transaction as soon as this one ends.
                if (request.beginAnother) {
                    session_->begin();
                    noteTransaction(&tokens, TransactionEvent::Begun);
                }
            } else {
                // Every other request type, such as a distributed transaction, is refused with
                // error 40000.
                throw sqlengine::SqlError(40000, "Distributed transactions are not supported.");
            }
            tokens.done(DoneKind::Done, kDoneFinal, 0, 0);
        } catch (const sqlengine::SqlError& e) {
            // A failed request is answered with the error and a DONE carrying the error bit; the
            // connection stays open.
            tokens.message(
                {e.number(), 1, std::uint8_t(std::clamp(e.severity(), 11, 16)), e.what(), {}, 1},
                settings_.serverName);
            tokens.done(DoneKind::Done, kDoneError, 0, 0);
        }
    });
}

bool Connection::attention()
{
    if (attentionsAnswered_ > 0) {
        --attentionsAnswered_;
        return true;
    }
    // No reply answered this attention, so a DONE_ATTN goes out alone.
    TokenWriter tokens(output_.body(), version_);
    tokens.done(DoneKind::Done, kDoneAttention, 0, 0);
    Bytes out;
    output_.finish(PacketType::Reply, out);
    return transport_.send(out) || end("peer gone");
}

}  // namespace tds
