#pragma once
// Every command of "QMXCWSrv accounts", declared from the one list.
#include "cli/CliCommand.h"
#include "cli/CliContext.h"

#define QMX_CLI_COMMAND(variable) extern const TCliCommand variable;
#include "cli/CommandList.h"
#undef QMX_CLI_COMMAND
