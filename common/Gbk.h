#pragma once
// Conversion between the program's Unicode text and GBK (code page 936) bytes, used
// exactly where bytes leave the program: the client wire protocol and container headers.
#include <QByteArray>
#include <QString>

QByteArray ToGbk(const QString& text);     // characters GBK lacks become '?'
QString FromGbk(const QByteArray& bytes);  // invalid bytes become U+FFFD
