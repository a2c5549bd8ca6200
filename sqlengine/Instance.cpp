#include "sqlengine/Catalog.h"
#include "sqlengine/Engine.h"

namespace sqlengine {

void Instance::create(const std::string& dataDir, const std::string& saPassword)
{
    Catalog::createInstance(dataDir, saPassword);
}

bool Instance::exists(const std::string& dataDir)
{
    return Catalog::instanceExists(dataDir);
}

}  // namespace sqlengine
