#pragma once
// Reads and writes one key of an INI file at a time. The file is opened and closed on every
// use, so an edit by hand takes effect at the next use.
#include <QString>
#include <optional>

enum class FileAccess { Default, OwnerOnly };

// Why a file that is there cannot be read (the system's reason): no rights, or a link that
// leads nowhere. Nothing when it can be read, is missing, or is a folder.
std::optional<QString> IniReadProblem(const QString& path);

// The value, or nothing when the file, the section or the key is missing or the file cannot
// be read (IniReadProblem tells which).
// Sections and keys compare without regard to case; a value between quotes loses them.
std::optional<QString> ReadIniValue(const QString& path, const QString& section,
                                    const QString& key);

// Sets the key and keeps the rest of the file. The new content goes to a temporary name and is
// renamed into place. False when the file cannot be read or written or the value holds a line
// break.
bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, FileAccess access = FileAccess::Default);
