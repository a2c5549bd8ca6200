#pragma once
// Reasons the system gives in English ("cannot write …: No space left on device", the
// database's "Operating system error 112(…)") said in the operator's language for the common
// cases: disk full, no permission, read-only file system, file or folder missing, with the
// path the reason names. Other reasons stay as they are.
#include <QString>

QString ExplainSystemReason(const QString& reason);
