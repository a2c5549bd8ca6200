#pragma once
// The program directory: where the INI files, the shipped files, "Temp", "Backup" and the
// engine's data live. The executable's folder unless --home named another one.
#include <QString>

// Remembers dir as the program directory (made absolute; an empty text restores the default).
void SetProgramHome(const QString& dir);
// Absolute path without a trailing separator.
QString ProgramHome();
