#pragma once
// Which backend the program talks through: "Backend" in section "ServerInfo" of the
// server INI file, "embedded" (the default) or "odbc".
#include "dataaccess/Connection.h"

dataaccess::Backend ReadBackendSetting();

// The database server the program's own connections name: "DatabaseServer" of "ServerInfo"
// with the ODBC backend ("." when empty), always "." with the embedded one.
QString DatabaseServerName();
