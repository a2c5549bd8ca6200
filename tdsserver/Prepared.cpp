/*
 * Keeps a per-connection map from handles to the declarations and text given to sp_prepare or
 * sp_prepexec. Executing a statement rewrites the call into sp_executesql through executeSqlCall
 * and runs it on the session. Handles count up from 1. A SqlError raised inside call() becomes an
 * error message, return status -6 and a failed DoneProc, so the client still sees the call end.
 */
#include "tdsserver/Prepared.h"

#include <algorithm>

namespace tds {

namespace {

constexpr std::size_t kMaxPrepared = 4096;  // per connection

[[noreturn]] void missingArgument(const std::string& procedure)
{
    throw sqlengine::SqlError(201, "Procedure or function '" + procedure
                                       + "' expects a parameter which was not supplied.");
}

// The handle's output column: an int with an empty name.
Column handleColumn()
{
    ColumnType t;
    t.kind = Kind::Int;
    return {"", t, true, {}};
}

// Passes everything on, the handle's RETURNVALUE going out just before the end of the call.
class HandleSink : public BatchSink {
public:
    HandleSink(BatchSink& inner, const RpcParameter* handleOut, std::int32_t handle)
        : inner_(inner),
          handleOut_(handleOut),
          handle_(handle)
    {
    }
    void resultSet(const std::vector<Column>& columns) override { inner_.resultSet(columns); }
    void row(const std::vector<sqlengine::Value>& values) override { inner_.row(values); }
    // On DoneProc the handle goes out first, so the client reads it before the call ends; without
    // handleOut everything passes straight through.
    void done(DoneKind kind, std::optional<std::uint64_t> rows, bool failed) override
    {
        if (kind == DoneKind::DoneProc && handleOut_)
            inner_.outputParameter(handleOut_->name, handleColumn(), std::int64_t(handle_));
        inner_.done(kind, rows, failed);
    }
    void returnStatus(std::int32_t status) override { inner_.returnStatus(status); }
    void outputParameter(const std::string& name, const Column& column,
                         const sqlengine::Value& value) override
    {
        inner_.outputParameter(name, column, value);
    }
    void message(const ServerMessage& m) override { inner_.message(m); }
    void transaction(TransactionEvent event) override { inner_.transaction(event); }
    bool cancelled() override { return inner_.cancelled(); }

private:
    BatchSink& inner_;
    const RpcParameter* handleOut_;
    std::int32_t handle_;
};

void endCall(BatchSink& sink, bool failed)
{
    // The return status is -6 on failure and 0 on success, followed by the DoneProc that ends the
    // call.
    sink.returnStatus(failed ? -6 : 0);
    sink.done(DoneKind::DoneProc, std::nullopt, failed);
}

void fail(BatchSink& sink, const sqlengine::SqlError& e)
{
    sink.message({e.number(), 1, 16, e.what(), {}, 1});
    endCall(sink, true);
}

}  // namespace

bool PreparedStatements::handles(const std::string& procedure)
{
    // Case-insensitive, so SP_Execute matches too.
    const std::string name = procedureKey(procedure);
    return name == "sp_prepare" || name == "sp_execute" || name == "sp_prepexec"
           || name == "sp_unprepare";
}

std::int32_t PreparedStatements::prepare(const RpcCall& call)
{
    // Parameter 0 is the handle's output, 1 the declarations and 2 the text, as stored below.
    if (call.parameters.size() < 3)
        missingArgument(call.procedure);
    if (statements_.size() >= kMaxPrepared)
        throw sqlengine::SqlError(8179, "Too many prepared statements on this connection.");
    // Pre-increment, so on a fresh object the first handle is 1.
    const std::int32_t handle = ++last_;
    statements_[handle] = {call.parameters[1].value, call.parameters[2].value};
    return handle;
}

void PreparedStatements::execute(const Statement& statement, const RpcCall& call,
                                 std::size_t firstValue, BackendSession& session, BatchSink& sink,
                                 const RpcParameter* handleOut, std::int32_t handle)
{
    HandleSink wrapped(sink, handleOut, handle);
    session.call(executeSqlCall(statement.text, statement.declarations, call, firstValue), wrapped);
}

void PreparedStatements::call(const RpcCall& call, BackendSession& session, BatchSink& sink)
{
    const std::string name = procedureKey(call.procedure);
    try {
        if (name == "sp_prepexec") {
            const std::int32_t handle = prepare(call);
            // Values start after the handle, declarations and text, and the new handle is sent
            // back through HandleSink.
            execute(statements_[handle], call, 3, session, sink, &call.parameters[0], handle);
            return;
        }
        if (name == "sp_prepare") {
            const std::int32_t handle = prepare(call);
            sink.returnStatus(0);
            sink.outputParameter(call.parameters[0].name, handleColumn(), std::int64_t(handle));
            sink.done(DoneKind::DoneProc, std::nullopt, false);
            return;
        }
        // sp_execute and sp_unprepare both need an integer handle in parameter 0.
        if (call.parameters.empty()
            || !std::holds_alternative<std::int64_t>(call.parameters[0].value))
            missingArgument(call.procedure);
        // The 64-bit value is narrowed to the map's 32-bit key.
        const auto handle = std::int32_t(std::get<std::int64_t>(call.parameters[0].value));
        const auto found = statements_.find(handle);
        if (found == statements_.end())
            throw sqlengine::SqlError(8179, "Could not find prepared statement with handle "
                                                + std::to_string(handle) + ".");
        if (name == "sp_unprepare") {
            statements_.erase(found);
            endCall(sink, false);
            return;
        }
        // For sp_execute, values start at parameter 1, right after the handle, and no handle is
        // sent back.
        execute(found->second, call, 1, session, sink, nullptr, handle);
    } catch (const sqlengine::SqlError& e) {
        fail(sink, e);
    }
}

}  // namespace tds
