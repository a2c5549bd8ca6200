#pragma once
// The client's requests after login: SQL batch (with its ALL_HEADERS), for now.
#include "sqlengine/Engine.h"
#include "tdsserver/Bytes.h"
#include "tdsserver/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tds {

struct SqlBatch {
    std::string text;               // UTF-8
    std::uint64_t transaction = 0;  // descriptor from the headers (7.2+), 0 when none
};

// WireError on broken headers or text of odd length.
SqlBatch parseSqlBatch(const Bytes& payload, std::uint32_t tdsVersion);

enum class TransactionRequest : std::uint16_t {
    Begin = 5,
    Commit = 7,
    Rollback = 8,
};

struct TransactionManagerRequest {
    std::uint16_t type = 0;     // TransactionRequest or another, refused
    bool beginAnother = false;  // commit or rollback, then begin a new one
};

// WireError on a malformed request.
TransactionManagerRequest parseTransactionManager(const Bytes& payload, std::uint32_t tdsVersion);

struct RpcParameter {
    std::string name;  // "@p", or empty for a positional one
    bool output = false;
    ColumnType type;
    sqlengine::Value value;
};

// Option flags of a call.
constexpr std::uint16_t kRpcNoMetadata = 0x02;  // results without COLMETADATA: the client has it

struct RpcCall {
    std::string procedure;  // by name, or the name of a well-known procedure id
    std::uint16_t options = 0;
    std::vector<RpcParameter> parameters;
};

// One or more calls (7.2+ separate them with 0xFF, older versions with 0x80). WireError on a
// malformed request or a parameter type the endpoint does not read.
std::vector<RpcCall> parseRpc(const Bytes& payload, std::uint32_t tdsVersion);
// The call of sp_executesql that runs a statement (with its parameter declarations unless they
// are NULL) on the values among `call`'s parameters from `firstValue` on: how prepared
// statements and cursors run.
RpcCall executeSqlCall(const sqlengine::Value& text, const sqlengine::Value& declarations,
                       const RpcCall& call, std::size_t firstValue);
// A name as system procedures and their parameters are named and compared: in lower case.
std::string procedureKey(const std::string& name);
// The T-SQL type a parameter is declared with ("nvarchar(20)", "decimal(10,2)").
std::string declaredType(const ColumnType& type);

// Skips ALL_HEADERS (7.2+) at the reader's position, answering the transaction descriptor.
// WireError when the block or one of its headers runs past what remains, or a header is of an
// unknown type or a descriptor of the wrong size.
std::uint64_t skipAllHeaders(ByteReader& r, std::uint32_t tdsVersion);

}  // namespace tds
