#pragma once
// The embedded engine behind the endpoint: its batch stream forwarded to the wire as it comes.
#include "tdsserver/Backend.h"

#include <string>

namespace sqlengine {
struct ColumnInfo;
}

namespace tds {

class EngineBackend : public Backend {
public:
    explicit EngineBackend(std::string dataDir) : dataDir_(std::move(dataDir)) {}
    std::unique_ptr<BackendSession> open(const std::string& login, const std::string& password,
                                         const std::string& database) override;

private:
    std::string dataDir_;
};

// The wire type of an engine column.
Column wireColumn(const sqlengine::ColumnInfo& info);

}  // namespace tds
