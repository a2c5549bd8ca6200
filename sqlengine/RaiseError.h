#pragma once
// RAISERROR's message text: printf-like %d %i %u %s %x %X %o %c with flags, width and
// precision, %% for a percent sign.
#include "sqlengine/Engine.h"

#include <string>
#include <vector>

namespace sqlengine {

std::string formatRaiserror(const std::string& format, const std::vector<Value>& args);

}  // namespace sqlengine
