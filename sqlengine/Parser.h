#pragma once
// Parses one T-SQL batch into statements. A syntax error anywhere fails the whole batch,
// before anything runs, as on SQL Server.
#include "sqlengine/Ast.h"
#include "sqlengine/Script.h"

#include <string>
#include <vector>

namespace sqlengine {

std::vector<StatementPtr> parseBatch(const std::string& batch);

// A type as T-SQL writes it ("nvarchar(50)", "decimal(10,2)"); SqlError on anything else.
TypeName parseTypeName(const std::string& text);

}  // namespace sqlengine
