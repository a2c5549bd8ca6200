#pragma once
// The embedded engine behind the endpoint. Until the engine streams a batch, its whole result
// is taken and replayed as a stream, with column types read off the values.
#include "tdsserver/Backend.h"

#include <string>

namespace tds {

class EngineBackend : public Backend {
public:
    explicit EngineBackend(std::string dataDir) : dataDir_(std::move(dataDir)) {}
    std::unique_ptr<BackendSession> open(const std::string& login, const std::string& password,
                                         const std::string& database) override;

private:
    std::string dataDir_;
};

// The narrowest wire type that holds every value of a result column.
ColumnType inferColumnType(const sqlengine::ResultSet& set, std::size_t column);

}  // namespace tds
