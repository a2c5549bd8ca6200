#pragma once
// The INI files a start relies on: one that exists but cannot be read stops the start, and a
// missing server file is written with its defaults for the administrator to edit.
class QTextStream;

// False (after saying which file and why on err) when a settings file cannot be read.
bool PrepareSettingsFiles(QTextStream& err);
