// libFuzzer target over the container reader: the input is a container file. Its header must
// read without harm, and the file reader and the in-memory reader must agree: both refuse it,
// or both give the same bytes, exactly as many as the size field says.
#include "accounts/ContainerCodec.h"
#include "accounts/RKFileStamp.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "container fuzz check failed: %s\n", what);
        std::abort();
    }
}

QString TempPath(const char* name)
{
    return QDir::tempPath() + QStringLiteral("/fuzz-container-%1-%2").arg(::getpid()).arg(name);
}

bool Readable(const QString& text)
{
    return !text.contains(QChar(0xFFFD)) && !text.contains(QLatin1Char('?'));
}

// A stamp read from a file writes back to a header that reads as the same stamp.
void CheckStamp(const TRKFileStamp& stamp)
{
    for (const QString* field : {&stamp.Maker, &stamp.Product, &stamp.FileKind, &stamp.Spare,
                                 &stamp.DBName, &stamp.AccName})
        if (!Readable(*field))
            return;  // replacement marks do not survive the trip, by design
    const TRKFileStamp again = DecodeFileStamp(EncodeFileStamp(stamp));
    Require(again.Maker == stamp.Maker && again.Product == stamp.Product
                && again.FileKind == stamp.FileKind && again.Spare == stamp.Spare
                && again.DBName == stamp.DBName && again.AccName == stamp.AccName,
            "a header read back writes back the same");
}

void RemoveTempFiles()
{
    QFile::remove(TempPath("in.bak"));
    QFile::remove(TempPath("out.db"));
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    Require(file.open(QIODevice::ReadOnly), "an unpacked file opens");
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int cleanUp = std::atexit(RemoveTempFiles);
    (void)cleanUp;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString container = TempPath("in.bak");
    const QString target = TempPath("out.db");
    {
        QFile file(container);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the container opens");
        file.write(bytes);
    }
    QFile::remove(target);

    QString error;
    const TRKFileStamp stamp = ReadFileStamp(container, &error);
    Require(error.isEmpty(), "a readable file reads its header");
    CheckStamp(stamp);
    IsBackupStamp(stamp);

    const qint64 sizeField = ReadUncompressedSize(container);
    QByteArray payload = bytes.mid(PayloadOffset);
    const bool inMemory = DecompressStream(payload);
    const TContainerResult unpacked = UnpackBackupFile(container, target);

    Require(bool(unpacked) == inMemory, "the file and memory readers agree");
    Require(QFile::exists(target) == inMemory, "only a good container leaves a file");
    if (!inMemory)
        return 0;
    Require(sizeField == payload.size(), "the size field is what comes out");
    Require(ReadWhole(target) == payload, "both readers give the same bytes");

    QByteArray repacked = payload;
    Require(CompressStream(repacked), "what came out packs again");
    Require(DecompressStream(repacked) && repacked == payload, "and unpacks to the same");
    return 0;
}
