#pragma once
// Which backend the program talks through: "Backend" in section "ServerInfo" of the
// server INI file, "embedded" (the default) or "odbc".
#include "dataaccess/Connection.h"

dataaccess::Backend ReadBackendSetting();
