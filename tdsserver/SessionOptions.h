#pragma once
// SET options that drivers send right after login and that only shape the connection, not
// the data (text size, isolation level, ...). The endpoint answers them itself
// when a batch holds nothing but plain SET statements; the rest goes to the engine unchanged.
#include <cstdint>
#include <optional>
#include <string>

namespace tds {

struct SessionOptions {
    std::int64_t textSize = 2147483647;
    bool browseInfo = false;  // SET NO_BROWSETABLE ON: result sets carry their base tables

    // For a batch of plain SET statements: the part the engine is to run (perhaps empty),
    // having taken the options the endpoint keeps. nullopt: any other batch, run as it is.
    std::optional<std::string> take(const std::string& batch);
};

}  // namespace tds
