#include "tdsserver/EngineBackend.h"

#include "tdsserver/Text.h"

#include <algorithm>

namespace tds {

namespace {

constexpr std::size_t kShortTextLimit = 4000;  // UTF-16 units of an nvarchar
constexpr std::size_t kShortBinaryLimit = 8000;

class EngineSession : public BackendSession {
public:
    explicit EngineSession(std::unique_ptr<sqlengine::Session> session) : session_(std::move(session)) {}

    void run(const std::string& batch, BatchSink& sink) override
    {
        sqlengine::BatchResult result;
        try {
            result = session_->execute(batch);
        } catch (const sqlengine::SqlError& e) {
            sink.message({e.number(), 1, std::uint8_t(std::clamp(e.severity(), 0, 25)), e.what(), {}, 1});
            sink.statementDone(std::nullopt, true);
            return;
        }
        for (const sqlengine::ResultSet& set : result.resultSets) {
            if (!replay(set, sink))
                return;
        }
        if (result.rowsAffected > 0 || result.resultSets.empty())
            sink.statementDone(result.rowsAffected > 0 ? std::optional<std::uint64_t>(result.rowsAffected)
                                                       : std::nullopt,
                               false);
    }

    std::string database() const override { return session_->currentDatabase(); }
    void begin() override { session_->beginTransaction(); }
    void commit() override { session_->commit(); }
    void rollback() override { session_->rollback(); }

private:
    static bool replay(const sqlengine::ResultSet& set, BatchSink& sink)
    {
        std::vector<Column> columns(set.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            columns[i].name = set.columns[i];
            columns[i].type = inferColumnType(set, i);
        }
        sink.resultSet(columns);
        for (const auto& row : set.rows) {
            if (sink.cancelled())
                return false;
            sink.row(row);
        }
        sink.statementDone(set.rows.size(), false);
        return true;
    }

    std::unique_ptr<sqlengine::Session> session_;
};

}  // namespace

ColumnType inferColumnType(const sqlengine::ResultSet& set, std::size_t column)
{
    bool integers = false, floats = false, texts = false, blobs = false;
    std::int64_t lo = 0, hi = 0;
    std::size_t longest = 1;
    for (const auto& row : set.rows) {
        if (column >= row.size())
            continue;
        const sqlengine::Value& v = row[column];
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            integers = true;
            lo = std::min(lo, *i);
            hi = std::max(hi, *i);
        } else if (std::holds_alternative<double>(v)) {
            floats = true;
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            texts = true;
            longest = std::max(longest, ucs2Units(*s));
        } else if (const auto* b = std::get_if<sqlengine::Blob>(&v)) {
            blobs = true;
            longest = std::max(longest, b->bytes.size());
        }
    }
    ColumnType t;
    if (texts || (blobs && (integers || floats))) {
        // Mixed columns travel as text; numbers are short.
        longest = std::max<std::size_t>(longest, integers || floats ? 32 : 1);
        t.kind = longest <= kShortTextLimit ? Kind::NVarChar : Kind::NText;
        t.length = std::uint32_t(std::min(longest, kShortTextLimit));
    } else if (blobs) {
        t.kind = longest <= kShortBinaryLimit ? Kind::VarBinary : Kind::Image;
        t.length = std::uint32_t(std::min(longest, kShortBinaryLimit));
    } else if (floats) {
        t.kind = Kind::Float;
    } else if (integers && (lo < INT32_MIN || hi > INT32_MAX)) {
        t.kind = Kind::BigInt;
    } else {
        t.kind = Kind::Int;
    }
    return t;
}

std::unique_ptr<BackendSession> EngineBackend::open(const std::string& login, const std::string& password,
                                                    const std::string& database)
{
    return std::make_unique<EngineSession>(sqlengine::Session::open(dataDir_, login, password, database));
}

}  // namespace tds
