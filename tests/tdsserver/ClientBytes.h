#pragma once
// The client's side of the wire for tests: requests as a driver frames them, and a reader of
// the server's replies into tokens.
#include "tdsserver/Bytes.h"
#include "tdsserver/Login7.h"
#include "tdsserver/Packet.h"
#include "tdsserver/Requests.h"
#include "tdsserver/Tokens.h"

#include <optional>
#include <string>
#include <vector>

namespace tdstest {

using tds::Bytes;

Bytes frame(tds::PacketType type, const Bytes& payload, std::size_t packetSize = 4096);
Bytes preloginRequest();
struct LoginFields {
    std::string user = "sa";
    std::string password;
    std::string database;
    std::uint32_t version = tds::kTds74;
    std::uint32_t packetSize = 4096;
};
Bytes login7Payload(const LoginFields& fields);
Bytes sqlBatchPayload(const std::string& text, std::uint32_t version = tds::kTds74);
Bytes transactionPayload(tds::TransactionRequest request);

// One parameter of an RPC as a driver sends it: of `type` when given, else int, or nvarchar
// for text.
struct RpcArgument {
    sqlengine::Value value;
    bool output = false;
    std::string name;
    std::optional<tds::ColumnType> type = std::nullopt;
};
// A call by well-known procedure id (sp_cursoropen is 2) or, with id 0, by name.
Bytes rpcPayload(std::uint16_t procedureId, const std::string& name,
                 const std::vector<RpcArgument>& arguments, std::uint16_t options = 0);

struct Token {
    std::uint8_t type = 0;
    // ERROR/INFO
    std::int32_t number = 0;
    std::uint8_t severity = 0;
    std::string text;
    // ENVCHANGE
    std::uint8_t envType = 0;
    std::string newValue, oldValue;
    Bytes newBytes, oldBytes;  // collation and transaction descriptors
    // COLMETADATA and rows
    std::vector<tds::Column> columns;
    std::vector<sqlengine::Value> values;
    // TABNAME: each table's name parts; COLINFO: column, table number, status, base name
    std::vector<std::vector<std::string>> tables;
    struct ColumnSource {
        std::uint8_t column = 0, table = 0, status = 0;
        std::string name;
        bool operator==(const ColumnSource&) const = default;
    };
    std::vector<ColumnSource> sources;
    // DONE*
    std::uint16_t status = 0;
    std::uint64_t rows = 0;
    std::uint32_t version = 0;  // LOGINACK
    // RETURNVALUE: the parameter's name in text, its value in values
};

// Every token of every reply message in bytes (WireError on anything malformed). `columns`
// keeps the last result's columns from one reply to the next, as a client does for results
// sent without metadata.
std::vector<Token> readReplies(const Bytes& bytes, std::uint32_t version = tds::kTds74,
                               std::vector<tds::Column>* columns = nullptr);
std::vector<Token> tokensOf(const std::vector<Token>& tokens, std::uint8_t type);

}  // namespace tdstest
