#pragma once
// What a command-line shell needs beside the session: script splitting and value text.
#include "sqlengine/Engine.h"

#include <string>
#include <vector>

namespace sqlengine {

// Splits a script at lines holding only "GO" (any case, blanks around allowed).
std::vector<std::string> splitScriptAtGo(const std::string& script);

// A value as text, the way CAST to varchar writes it.
std::string valueText(const Value& v);

}  // namespace sqlengine
