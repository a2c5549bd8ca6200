#pragma once
// API server cursors as drivers ask for them over RPC: sp_cursoropen, sp_cursorfetch,
// sp_cursorclose, sp_cursoroption, and the prepared forms sp_cursorprepare, sp_cursorexecute,
// sp_cursorprepexec and sp_cursorunprepare. A cursor holds the rows its statement gave when it
// opened: static and keyset cursors are served from that snapshot (and say static), forward-only
// ones too. They live as long as the connection; how many and how much they hold is bounded.
#include "tdsserver/Backend.h"
#include "tdsserver/Cursor.h"

#include <cstdint>
#include <map>
#include <string>

namespace tds {

class ServerCursors {
public:
    static bool handles(const std::string& procedure);
    // Runs one of the calls on the session; every outcome, errors included, goes to the sink.
    void call(const RpcCall& call, BackendSession& session, BatchSink& sink);

private:
    struct Statement {
        sqlengine::Value text;
        sqlengine::Value declarations;  // NULL without parameters
    };
    struct Opened;
    // Where the results of an open go among the call's parameters (npos: not there).
    struct OpenSlots;

    Opened open(const Statement& statement, const RpcCall& call, std::size_t firstValue,
                std::int32_t scroll, BackendSession& session, BatchSink& sink);
    void openCall(const RpcCall& call, BackendSession& session, BatchSink& sink);
    void executeCall(const RpcCall& call, BackendSession& session, BatchSink& sink);
    void prepareCall(const RpcCall& call, bool execute, BackendSession& session, BatchSink& sink);
    void fetchCall(const RpcCall& call, BatchSink& sink);
    void closeCall(const RpcCall& call, BatchSink& sink);
    void optionCall(const RpcCall& call, BatchSink& sink);
    void unprepareCall(const RpcCall& call, BatchSink& sink);
    Cursor& cursorOf(const RpcCall& call);
    // Ends an open with the handle and options it got; `outputs` holds further values sent
    // back, by parameter index.
    void finishOpen(const RpcCall& call, const OpenSlots& slots, const Opened& opened,
                    std::map<std::size_t, sqlengine::Value> outputs, BatchSink& sink);

    std::map<std::int32_t, Cursor> cursors_;
    std::map<std::int32_t, Statement> prepared_;
    std::int32_t lastCursor_ = 0;
    std::int32_t lastPrepared_ = 0;
    std::size_t bytes_ = 0;  // what the open cursors' rows take
};

}  // namespace tds
