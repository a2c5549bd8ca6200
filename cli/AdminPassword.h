#pragma once
// The administrator password on the command line: from QMXCWSRV_ADMIN_PASSWORD when it is set
// (an empty value is a value), else typed at a terminal without echo, else none. Never from
// an argument, where other users could read it.
#include <QString>
#include <QTextStream>
#include <optional>

inline constexpr char AdminPasswordVariable[] = "QMXCWSRV_ADMIN_PASSWORD";

// The prompt goes to `prompt` (standard error). Nothing when no source gives a password.
std::optional<QString> ReadAdminPassword(const QString& promptText, QTextStream& prompt);
