#pragma once
// Parses one T-SQL batch into statements. A syntax error anywhere fails the whole batch,
// before anything runs, as on SQL Server.
#include "Ast.h"

#include <string>
#include <vector>

namespace sqlengine {

std::vector<StatementPtr> parseBatch(const std::string& batch);

// Splits a script at lines holding only "GO" (any case, blanks around allowed).
std::vector<std::string> splitScriptAtGo(const std::string& script);

}  // namespace sqlengine
