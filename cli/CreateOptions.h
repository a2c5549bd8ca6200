#pragma once
// The options of "accounts create" read into the wizard's parameters, with the wizard's
// defaults for everything not given.
#include "wizard/NewAccSetParams.h"

#include <QStringList>

// The text of the option list, for the usage.
QString CreateOptionsHelp();

// Empty when every option was understood; otherwise what is wrong (a usage error).
QString ParseCreateOptions(const QStringList& args, NewAccSetParams& params);
