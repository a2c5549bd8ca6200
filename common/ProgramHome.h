#pragma once
// The program directory: where the INI files, "Temp", "Backup" and the engine's data live.
// The executable's folder in a build; for an installed program (shipped files in
// ../share/qmxcwsrv) a folder under the user's home. --home names another one.
#include <QString>

// Remembers dir as the program directory (made absolute; an empty text restores the default).
void SetProgramHome(const QString& dir);
// Absolute path without a trailing separator.
QString ProgramHome();

// The folder ProgramHome would choose without --home, not created when missing.
QString DefaultProgramHomeUncreated();
// True for an installed executable (its shipped files in ../share/qmxcwsrv), false in a build.
bool IsInstalledProgram();

// Where the shipped file of that name is read from: the program directory when it holds one,
// else beside the executable (a build), else the installed data folder (../share/qmxcwsrv
// from the executable). The program directory's path when none exists, so that messages name
// the place the operator can fill.
QString ShippedFilePath(const QString& fileName);

// The program directory with a trailing separator; with subDir, that subdirectory (created
// when missing) with a trailing separator, or empty when it cannot be created.
QString GetProgramDir(const QString& subDir = QString());

// Full path of fileName in the program's "Temp" folder at which no file is left: the name
// itself, or base + N + ext (split at the first dot) when the file there cannot be removed.
QString GetUniqueTempFile(const QString& fileName);
