#pragma once
// File helpers shared by the container tests.
#include <QByteArray>
#include <QString>
#include <QStringList>

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
QStringList FilesIn(const QString& dir);

// Data of the given size: text-like and compressible, or random and incompressible.
QByteArray TextLikeData(qsizetype size);
QByteArray RandomData(qsizetype size, quint32 seed);

// Standard zlib inflate of a whole stream (checks the Adler-32); empty on any error.
QByteArray ZlibUncompress(const QByteArray& stream, qsizetype expectedSize, bool* ok);

QString Fixture(const QString& name);
