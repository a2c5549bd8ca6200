#pragma once
// The tokens of a reply, appended to a byte buffer (tdsVersion selects 7.1 or 7.2+ forms).
#include "sqlengine/Engine.h"
#include "tdsserver/Bytes.h"
#include "tdsserver/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tds {

enum DoneStatus : std::uint16_t {
    kDoneFinal = 0x00,
    kDoneMore = 0x01,
    kDoneError = 0x02,
    kDoneInTransaction = 0x04,
    kDoneCount = 0x10,
    kDoneAttention = 0x20,
    kDoneServerError = 0x100,
};

enum class DoneKind : std::uint8_t { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };

enum class EnvChange : std::uint8_t {
    Database = 1,
    Language = 2,
    PacketSize = 4,
    Collation = 7,
    BeginTransaction = 8,
    CommitTransaction = 9,
    RollbackTransaction = 10,
};

// Where a result column comes from, for browse information; no table: an expression.
struct BaseColumn {
    std::string database;
    std::string table;
    std::string column;
    bool key = false;  // part of the table's primary key
};

struct Column {
    std::string name;
    ColumnType type;
    bool nullable = true;
    BaseColumn base;
    bool hidden = false;  // sent for the driver's use, not shown (a cursor's row status)
};

struct ServerMessage {
    std::int32_t number = 0;
    std::uint8_t state = 1;
    std::uint8_t severity = 0;  // above 10: an error
    std::string text;
    std::string procedure;
    std::int32_t line = 1;
};

class TokenWriter {
public:
    TokenWriter(Bytes& out, std::uint32_t tdsVersion) : out_(out), version_(tdsVersion) {}

    void loginAck(const std::string& programName);
    void envChange(EnvChange type, const std::string& newValue, const std::string& oldValue);
    void envChangeBytes(EnvChange type, const Bytes& newValue, const Bytes& oldValue);
    // INFO for severity 10 and below, ERROR above.
    void message(const ServerMessage& m, const std::string& serverName);
    void columnMetadata(const std::vector<Column>& columns);
    // The COLMETADATA placeholder of a result whose columns the client already has.
    void noMetadata();
    // TABNAME and COLINFO after a result set's COLMETADATA (SET NO_BROWSETABLE ON): the base
    // tables, and for each column its table, base name and key mark (BrowseInfo.cpp).
    void browseInfo(const std::vector<Column>& columns, const std::string& currentDatabase);
    // ROW, or NBCROW when leaving the NULLs out saves bytes.
    void row(const std::vector<Column>& columns, const std::vector<sqlengine::Value>& values);
    void done(DoneKind kind, std::uint16_t status, std::uint16_t command, std::uint64_t rows);
    void returnStatus(std::int32_t status);
    void returnValue(std::uint16_t ordinal, const std::string& name, const Column& column,
                     const sqlengine::Value& value);

    std::uint32_t version() const { return version_; }
    std::size_t size() const { return out_.size(); }
    // Drops what was written after size() answered `at`.
    void truncate(std::size_t at) { out_.resize(at); }

private:
    void writeRow(const std::vector<Column>& columns, const std::vector<sqlengine::Value>& values);
    void bVarChar(const std::string& utf8);
    void usVarChar(const std::string& utf8);
    bool wide() const { return version_ >= 0x72000000; }

    Bytes& out_;
    std::uint32_t version_;
};

}  // namespace tds
