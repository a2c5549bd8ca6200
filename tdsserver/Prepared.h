#pragma once
// sp_prepare, sp_execute, sp_prepexec and sp_unprepare, kept by the endpoint per connection:
// a handle names a statement with its parameter declarations, run as sp_executesql.
#include "tdsserver/Backend.h"

#include <cstdint>
#include <map>
#include <string>

namespace tds {

class PreparedStatements {
public:
    static bool handles(const std::string& procedure);
    // Runs one of the four calls on the session.
    void call(const RpcCall& call, BackendSession& session, BatchSink& sink);

private:
    struct Statement {
        sqlengine::Value declarations;
        sqlengine::Value text;
    };
    std::int32_t prepare(const RpcCall& call);
    void execute(const Statement& statement, const RpcCall& call, std::size_t firstValue,
                 BackendSession& session, BatchSink& sink, const RpcParameter* handleOut,
                 std::int32_t handle);

    std::map<std::int32_t, Statement> statements_;
    std::int32_t last_ = 0;
};

}  // namespace tds
