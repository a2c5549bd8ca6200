#pragma once
#include <QString>

// The text of a stored script compiled into the program (file name in scripts/),
// exactly as stored, CR LF line ends included. Empty when there is no such script.
QString StoredScript(const QString& fileName);
