#pragma once
// Text lengths as the Chinese ANSI code page counts them.
#include <QString>

// Bytes the text takes in a double-byte code page: one per ASCII character, two for any other.
int AnsiByteLength(const QString& text);
