#pragma once
// Where a program without a window takes the sa password when the login file's does not
// work: the first line of the file named by QMXCWSRV_SA_PASSWORD_FILE, else the value of
// QMXCWSRV_SA_PASSWORD (removed from the environment once read). Never an argument.
#include <QString>
#include <optional>

inline constexpr char SAPasswordFileVariable[] = "QMXCWSRV_SA_PASSWORD_FILE";
inline constexpr char SAPasswordVariable[] = "QMXCWSRV_SA_PASSWORD";

std::optional<QString> EnvironmentSAPassword();
