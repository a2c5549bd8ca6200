#pragma once
// What the endpoint needs of a database engine: logins that open sessions, and sessions that
// run a batch as an ordered stream of events into a sink.
#include "sqlengine/Engine.h"
#include "tdsserver/Requests.h"
#include "tdsserver/Tokens.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tds {

enum class TransactionEvent { Begun, Committed, RolledBack };

class BatchSink {
public:
    virtual ~BatchSink() = default;
    virtual void resultSet(const std::vector<Column>& columns) = 0;
    // A result set whose columns the client already has: only a placeholder for them goes out.
    virtual void resultSetKnown(const std::vector<Column>& columns) { resultSet(columns); }
    virtual void row(const std::vector<sqlengine::Value>& values) = 0;
    // One statement ended: its row count when it has one; failed after an error message.
    void statementDone(std::optional<std::uint64_t> rows, bool failed)
    {
        done(DoneKind::Done, rows, failed);
    }
    // The same inside a procedure (DoneInProc) or at the end of a procedure call (DoneProc).
    virtual void done(DoneKind kind, std::optional<std::uint64_t> rows, bool failed) = 0;
    virtual void returnStatus(std::int32_t status) = 0;
    virtual void outputParameter(const std::string& name, const Column& column,
                                 const sqlengine::Value& value)
        = 0;
    virtual void message(const ServerMessage& m) = 0;
    // The outermost transaction began or ended (T-SQL, implicit, or undone by an error).
    virtual void transaction(TransactionEvent event) = 0;
    // The client asked to stop: the session ends the batch at the next row or statement.
    virtual bool cancelled() = 0;
};

class BackendSession {
public:
    virtual ~BackendSession() = default;
    virtual void run(const std::string& batch, BatchSink& sink) = 0;
    virtual void call(const RpcCall& call, BatchSink& sink) = 0;
    virtual std::string database() const = 0;
    // Transactions asked for by transaction-manager requests; SqlError on failure.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // sqlengine::SqlError 18456 on a wrong login or password, 4060 when the database
    // cannot be opened.
    virtual std::unique_ptr<BackendSession>
    open(const std::string& login, const std::string& password, const std::string& database) = 0;
};

}  // namespace tds
