/*
 * Puts the embedded sqlengine behind the server's backend interface. EngineBackend::open opens an
 * engine session on the data directory with mapped page reads and wraps it in an EngineSession.
 * Each batch or RPC call on that session makes a StreamForwarder that turns the engine's events
 * (result sets, rows, done, output parameters, messages, transaction changes) into BatchSink calls
 * as they arrive. wireColumn and typeOf map an engine column onto a wire column, clamping
 * precision, scale and lengths into what the wire types take.
 */
#include "tdsserver/EngineBackend.h"

#include "sqlengine/BatchStream.h"

#include <algorithm>

namespace tds {

namespace {

using sqlengine::ServerType;

constexpr std::uint32_t kShortTextLimit = 8000;  // bytes of a varchar or varbinary

// Forwards the engine's stream to the connection's reply.
class StreamForwarder : public sqlengine::BatchConsumer {
public:
    explicit StreamForwarder(BatchSink& sink) : sink_(sink) {}

    void resultSetStart(const std::vector<sqlengine::ColumnInfo>& columns) override
    {
        std::vector<Column> wire;
        wire.reserve(columns.size());
        for (const auto& c : columns)
            wire.push_back(wireColumn(c));
        sink_.resultSet(wire);
    }
    sqlengine::StreamControl row(const std::vector<sqlengine::Value>& values) override
    {
        sink_.row(values);
        // Cancellation is checked after each row has gone to the sink; answering Cancel stops the
        // engine's stream at that row.
        return sink_.cancelled() ? sqlengine::StreamControl::Cancel
                                 : sqlengine::StreamControl::Continue;
    }
    void done(const sqlengine::DoneInfo& done) override
    {
        // Any engine done kind other than Procedure or InProcedure goes out as a plain Done.
        const DoneKind kind = done.kind == sqlengine::DoneKind::Procedure     ? DoneKind::DoneProc
                              : done.kind == sqlengine::DoneKind::InProcedure ? DoneKind::DoneInProc
                                                                              : DoneKind::Done;
        // A row count is sent only when the engine has one; otherwise the done carries none.
        sink_.done(kind,
                   done.hasCount ? std::optional<std::uint64_t>(std::uint64_t(done.count))
                                 : std::nullopt,
                   done.error);
    }
    void returnStatus(int status) override { sink_.returnStatus(status); }
    void outputParameter(const sqlengine::OutputParameter& p) override
    {
        sink_.outputParameter(p.name, wireColumn(p.type), p.value);
    }
    void message(const sqlengine::ServerMessage& m) override { sink_.message(wireMessage(m)); }
    // Errors reach the client the same way as informational messages; how the error ends the batch
    // is not passed on.
    void error(const sqlengine::ServerMessage& m, sqlengine::ErrorEnds) override
    {
        sink_.message(wireMessage(m));
    }
    bool cancelRequested() override { return sink_.cancelled(); }
    // Only transaction begin, commit and rollback reach the sink; every other environment change
    // is dropped here.
    void environmentChange(const sqlengine::EnvironmentChange& change) override
    {
        using Change = sqlengine::EnvironmentChange::Kind;
        if (change.kind == Change::BeginTransaction)
            sink_.transaction(TransactionEvent::Begun);
        else if (change.kind == Change::CommitTransaction)
            sink_.transaction(TransactionEvent::Committed);
        else if (change.kind == Change::RollbackTransaction)
            sink_.transaction(TransactionEvent::RolledBack);
    }

private:
    static ServerMessage wireMessage(const sqlengine::ServerMessage& m)
    {
        ServerMessage out;
        out.number = m.number;
        // State is clamped into a byte and severity into 0..25, so an engine severity of 30 goes
        // out as 25 and a negative state as 0.
        out.state = std::uint8_t(std::clamp(m.state, 0, 255));
        out.severity = std::uint8_t(std::clamp(m.severity, 0, 25));
        out.text = m.text;
        out.procedure = m.procedure;
        out.line = m.line;
        return out;
    }

    BatchSink& sink_;
};

class EngineSession : public BackendSession {
public:
    explicit EngineSession(std::unique_ptr<sqlengine::Session> session)
        : session_(std::move(session))
    {
    }

    // The forwarder is local to the call, so the engine must be finished with it when run returns.
    void run(const std::string& batch, BatchSink& sink) override
    {
        StreamForwarder forwarder(sink);
        session_->run(batch, forwarder);
    }
    void call(const RpcCall& call, BatchSink& sink) override
    {
        // Parameters keep their order, name, value and output flag; only the type is converted.
        std::vector<sqlengine::CallParameter> parameters;
        parameters.reserve(call.parameters.size());
        for (const RpcParameter& p : call.parameters)
            parameters.push_back({p.name, declaredType(p.type), p.value, p.output});
        StreamForwarder forwarder(sink);
        session_->call(call.procedure, parameters, forwarder);
    }
    std::string database() const override { return session_->currentDatabase(); }
    void begin() override { session_->beginTransaction(); }
    void commit() override { session_->commit(); }
    void rollback() override { session_->rollback(); }

private:
    std::unique_ptr<sqlengine::Session> session_;
};

ColumnType typeOf(const sqlengine::ColumnInfo& info)
{
    ColumnType t;
    // A negative maxLength marks a max type; bytes is forced to at least 1, so zero or negative
    // lengths give 1.
    const bool max = info.maxLength < 0;
    const auto bytes = std::uint32_t(std::max(info.maxLength, 1));
    // An engine type with no case here keeps a default-constructed ColumnType.
    switch (info.type) {
    case ServerType::Bit:
        t.kind = Kind::Bit;
        break;
    case ServerType::TinyInt:
        t.kind = Kind::TinyInt;
        break;
    case ServerType::SmallInt:
        t.kind = Kind::SmallInt;
        break;
    case ServerType::Int:
        t.kind = Kind::Int;
        break;
    case ServerType::BigInt:
        t.kind = Kind::BigInt;
        break;
    case ServerType::Decimal:
    case ServerType::Numeric:
        t.kind = info.type == ServerType::Decimal ? Kind::Decimal : Kind::Numeric;
        t.precision = std::uint8_t(std::clamp(info.precision, 1, 38));
        // Precision is held to 1..38 and scale to 0..precision: precision 10 with scale 12 becomes
        // 10 and 10.
        t.scale = std::uint8_t(std::clamp(info.scale, 0, int(t.precision)));
        break;
    case ServerType::Money:
        t.kind = Kind::Money;
        break;
    case ServerType::SmallMoney:
        t.kind = Kind::SmallMoney;
        break;
    case ServerType::Float:
        t.kind = Kind::Float;
        break;
    case ServerType::Real:
        t.kind = Kind::Real;
        break;
    case ServerType::DateTime:
        t.kind = Kind::DateTime;
        break;
    case ServerType::SmallDateTime:
        t.kind = Kind::SmallDateTime;
        break;
    case ServerType::Char:
        t.kind = Kind::Char;
        t.length = bytes;
        break;
    case ServerType::VarChar:
        // A max varchar becomes text; otherwise the length is capped, so maxLength 10000 gives
        // varchar(8000).
        t.kind = max ? Kind::Text : Kind::VarChar;
        t.length = std::min(bytes, kShortTextLimit);
        break;
    case ServerType::NChar:
        t.kind = Kind::NChar;
        // The byte length is halved into characters with a floor of 1: maxLength 20 gives
        // nchar(10), maxLength 1 gives nchar(1).
        t.length = std::max(bytes / 2, 1u);
        break;
    case ServerType::NVarChar:
        t.kind = max ? Kind::NText : Kind::NVarChar;
        // Capped at 8000 bytes before halving, so maxLength 10000 gives nvarchar(4000).
        t.length = std::max(std::min(bytes, kShortTextLimit) / 2, 1u);
        break;
    case ServerType::Binary:
        t.kind = Kind::Binary;
        t.length = bytes;
        break;
    case ServerType::VarBinary:
        t.kind = max ? Kind::Image : Kind::VarBinary;
        t.length = std::min(bytes, kShortTextLimit);
        break;
    case ServerType::Text:
        t.kind = Kind::Text;
        break;
    case ServerType::NText:
        t.kind = Kind::NText;
        break;
    case ServerType::Image:
        t.kind = Kind::Image;
        break;
    case ServerType::UniqueIdentifier:
        t.kind = Kind::UniqueIdentifier;
        break;
    case ServerType::Date:
        t.kind = Kind::Date;
        break;
    case ServerType::Time:
    case ServerType::DateTime2:
        t.kind = info.type == ServerType::Time ? Kind::Time : Kind::DateTime2;
        // Without a precision of its own the type has SQL Server's default scale, 7.
        t.scale = std::uint8_t(info.precision > 0 ? std::clamp(info.scale, 0, 7) : 7);
        break;
    }
    return t;
}

}  // namespace

Column wireColumn(const sqlengine::ColumnInfo& info)
{
    Column c;
    c.name = info.name;
    c.type = typeOf(info);
    c.nullable = info.nullable;
    // The base origin (database, table, column, key) is copied as the engine reports it.
    c.base = {info.baseDatabase, info.baseTable, info.baseColumn, info.key};
    return c;
}

std::unique_ptr<BackendSession> EngineBackend::open(const std::string& login,
                                                    const std::string& password,
                                                    const std::string& database)
{
    // Every connection's login opens its own engine session on the same data directory.
    return std::make_unique<EngineSession>(sqlengine::Session::open(
        dataDir_, login, password, database, sqlengine::PageReads::Mapped));
}

}  // namespace tds
