#include "ContainerFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <zlib.h>

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray TextLikeData(qsizetype size)
{
    QByteArray data;
    data.reserve(size + 64);
    for (int row = 0; data.size() < size; ++row)
        data += QByteArray::number(row) + ",\xe8\xb4\xa6\xe5\xa5\x97,"
                + QByteArray::number(row * 7919 % 100003) + ",2026-12-13\n";
    data.truncate(size);
    return data;
}

QByteArray RandomData(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xFF);
    return data;
}

QByteArray ZlibUncompress(const QByteArray& stream, qsizetype expectedSize, bool* ok)
{
    QByteArray out(std::max<qsizetype>(expectedSize, 1), '\0');
    uLongf outSize = uLongf(out.size());
    const int rc
        = uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                     reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
    *ok = rc == Z_OK && qsizetype(outSize) == expectedSize;
    out.truncate(qsizetype(outSize));
    return *ok ? out : QByteArray();
}

QString Fixture(const QString& name)
{
    return QStringLiteral(QMX_CONTAINER_FIXTURES "/") + name;
}
