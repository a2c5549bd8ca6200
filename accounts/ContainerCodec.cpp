/*
 * Builds and reads containers. Pack writes the stamp and the little-endian size as the head, then
 * streams the file through DeflateParallel into a QSaveFile. It can also reread what reached the
 * disk through TTrailingReadBack and ContainerCheck. Unpacking reads the size field, which leaves
 * the file at the payload, and inflates it with InflateExact into another QSaveFile. Output
 * appears at its path only through Commit; every early return drops the QSaveFile uncommitted,
 * which discards its temporary file.
 */
#include "accounts/ContainerCodec.h"

#include "accounts/CheckedInflate.h"
#include "accounts/ParallelDeflate.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <cstring>

namespace {

// Deflate cannot expand data more than about 1032 to 1, which bounds an honest size field.
constexpr qint64 MaxDeflateRatio = 1032;

// Byte order does not depend on the host: 0x01020304 becomes 04 03 02 01.
QByteArray LittleEndian32(qint32 value)
{
    const auto bits = quint32(value);
    const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                           char((bits >> 24) & 0xFF)};
    return QByteArray(bytes, 4);
}

// A field with its top bit set comes back negative, which every caller rejects.
qint32 FromLittleEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16)
                  | (quint32(b[3]) << 24));
}

TContainerResult Failure(const QString& reason)
{
    return {TContainerOutcome::Failed, reason};
}

// The file is held by reference and must outlive the function; QFile::read gives -1 on error and 0
// at the end.
TReadFn FileReader(QFile& file)
{
    return [&file](char* data, qint64 max) { return file.read(data, max); };
}

TWriteFn FileWriter(QSaveFile& file)
{
    // A short write counts as failure.
    return [&file](const char* data, qint64 size) { return file.write(data, size) == size; };
}

TContainerResult Commit(QSaveFile& out)
{
    if (!out.commit())
        return Failure(
            QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    return {};
}

// Reads the size field of an open container positioned at its start.
qint64 ReadSizeField(QFile& container, QString& error)
{
    // A file of exactly PayloadOffset bytes holds a stamp and nothing else.
    if (container.size() <= PayloadOffset) {
        error = QStringLiteral("%1 holds no compressed data").arg(container.fileName());
        return -1;
    }
    char field[4];
    if (!container.seek(PayloadOffset) || container.read(field, 4) != 4) {
        error = QStringLiteral("%1 is cut short").arg(container.fileName());
        return -1;
    }
    const qint32 size = FromLittleEndian32(field);
    if (size < 0) {
        error = QStringLiteral("%1 gives a negative size").arg(container.fileName());
        return -1;
    }
    return size;
}

struct TReadBack {
    TProgressFn Progress;
    TReadAtFn ReadAt;
};

// What the container must read back as: its head as written, then a zlib stream of size bytes.
TTrailingReadBack::TCheckFn ContainerCheck(const QByteArray& head, qint64 size)
{
    // head and size are captured by value because the check runs later, from the read-back. It
    // compares the head byte for byte, then inflates into a sink that discards the bytes, so only
    // InflateExact's size and checksum tests decide. An earlier reason already in error is kept.
    return [head, size](const TReadFn& read, QString* error) {
        QByteArray back(head.size(), '\0');
        const qint64 got
            = ReadFull(read, reinterpret_cast<unsigned char*>(back.data()), back.size());
        if (got != back.size() || back != head) {
            if (error && error->isEmpty())
                *error = QStringLiteral("the stamp and size read back differ from those written");
            return false;
        }
        const TWriteFn discard = [](const char*, qint64) { return true; };
        return InflateExact(read, discard, size, {}, error);
    };
}

TContainerResult Pack(const QString& sourcePath, const QString& containerPath,
                      const TRKFileStamp& stamp, const TProgressFn& progress,
                      const TReadBack* readBack)
{
    QFile source(sourcePath);
    if (!source.exists())
        return {TContainerOutcome::NothingToDo, {}};
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Failure(QStringLiteral("cannot open %1: %2").arg(sourcePath, source.errorString()));
    const qint64 size = source.size();
    // Larger files are refused because their size would not fit the signed 32-bit field written
    // below.
    if (size > MaxPackedFileSize)
        return Failure(QStringLiteral("%1 is %2 bytes; a container holds files below 2 GiB only")
                           .arg(sourcePath)
                           .arg(size));

    QSaveFile out(containerPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(
            QStringLiteral("cannot create %1: %2").arg(containerPath, out.errorString()));
    const QByteArray head = EncodeFileStamp(stamp) + LittleEndian32(qint32(size));
    std::optional<TTrailingReadBack> trailing;
    if (readBack)
        trailing.emplace(out.handle(), ContainerCheck(head, size), readBack->ReadAt);
    qint64 written = 0;
    // written counts the head too, telling the read-back how far the file may be read.
    const TWriteFn write = [&out, &trailing, &written](const char* data, qint64 count) {
        if (out.write(data, count) != count)
            return false;
        written += count;
        if (trailing)
            trailing->Written(written);
        return true;
    };
    if (!write(head.constData(), head.size()))
        return Failure(QStringLiteral("cannot write %1: %2").arg(containerPath, out.errorString()));

    QString error;
    const qint64 packed
        = DeflateParallel(FileReader(source), write, TDeflateOptions {}, progress, size, &error);
    // Device errors are checked first, source before output, because they explain a failure better
    // than the deflater's own reason.
    if (packed < 0 && source.error() != QFileDevice::NoError)
        return Failure(QStringLiteral("cannot read %1: %2").arg(sourcePath, source.errorString()));
    if (packed < 0 && out.error() != QFileDevice::NoError)
        return Failure(QStringLiteral("cannot write %1: %2").arg(containerPath, out.errorString()));
    if (packed < 0)
        return Failure(error);
    // The returned count is compared with the size taken at open, so a file that grew or shrank
    // during packing is caught.
    if (packed != size)
        return Failure(QStringLiteral("%1 changed while it was packed").arg(sourcePath));
    if (trailing) {
        if (readBack->Progress)
            readBack->Progress(0, 1);
        // A failed read-back returns before Commit, so nothing stays on disk.
        if (!trailing->Finish(&error))
            return {TContainerOutcome::Unreadable, error};
        if (readBack->Progress)
            readBack->Progress(1, 1);
    }
    return Commit(out);
}

}  // namespace

TContainerResult PackBackupFile(const QString& sourcePath, const QString& containerPath,
                                const TRKFileStamp& stamp, const TProgressFn& progress)
{
    return Pack(sourcePath, containerPath, stamp, progress, nullptr);
}

TContainerResult PackAndReadBack(const QString& sourcePath, const QString& containerPath,
                                 const TRKFileStamp& stamp, const TProgressFn& progress,
                                 const TProgressFn& readBackProgress, const TReadAtFn& readAt)
{
    const TReadBack readBack {readBackProgress, readAt};
    return Pack(sourcePath, containerPath, stamp, progress, &readBack);
}

TContainerResult UnpackBackupFile(const QString& containerPath, const QString& targetPath,
                                  const TProgressFn& progress)
{
    QFile container(containerPath);
    if (!container.exists())
        return {TContainerOutcome::NothingToDo, {}};
    if (!container.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Failure(
            QStringLiteral("cannot open %1: %2").arg(containerPath, container.errorString()));
    QString error;
    // ReadSizeField leaves the file just past the size field, where InflateExact starts reading.
    const qint64 size = ReadSizeField(container, error);
    if (size < 0)
        return Failure(error);

    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(QStringLiteral("cannot create %1: %2").arg(targetPath, out.errorString()));
    if (!InflateExact(FileReader(container), FileWriter(out), size, progress, &error)) {
        // As in Pack, a device error replaces the inflater's reason; otherwise that reason is
        // prefixed with the container's path.
        if (container.error() != QFileDevice::NoError)
            error
                = QStringLiteral("cannot read %1: %2").arg(containerPath, container.errorString());
        else if (out.error() != QFileDevice::NoError)
            error = QStringLiteral("cannot write %1: %2").arg(targetPath, out.errorString());
        else
            error = QStringLiteral("%1: %2").arg(containerPath, error);
        return Failure(error);
    }
    return Commit(out);
}

bool CompressStream(QByteArray& buffer, QString* error)
{
    // The check comes before the cast to qint32 below, which would wrap for larger buffers.
    if (buffer.size() > MaxPackedFileSize) {
        if (error)
            *error = QStringLiteral("a container holds data below 2 GiB only");
        return false;
    }
    QByteArray result = LittleEndian32(qint32(buffer.size()));
    // Only a guess at the compressed size; the array grows past it as needed.
    result.reserve(buffer.size() / 2 + 64);
    qint64 position = 0;
    const TReadFn read = [&](char* data, qint64 max) {
        // Returns zero once position reaches the end, which ends the input.
        const qint64 count = std::min(max, qint64(buffer.size()) - position);
        std::memcpy(data, buffer.constData() + position, size_t(count));
        position += count;
        return count;
    };
    const TWriteFn write = [&](const char* data, qint64 size) {
        result.append(data, size);
        return true;
    };
    if (DeflateParallel(read, write, TDeflateOptions {}, {}, -1, error) < 0)
        return false;
    // The buffer is replaced only on success; on failure it keeps its input, here and in
    // DecompressStream.
    buffer = std::move(result);
    return true;
}

bool DecompressStream(QByteArray& buffer, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (buffer.size() < 4)
        return fail(QStringLiteral("the data holds no size"));
    const qint32 size = FromLittleEndian32(buffer.constData());
    if (size < 0)
        return fail(QStringLiteral("the data gives a negative size"));
    QByteArray result;
    // The reservation is capped by what the input could inflate to, so a forged size does not
    // force a huge allocation: 10 bytes of stream reserve at most 10,320 bytes, whatever the field
    // says.
    result.reserve(std::min<qint64>(size, (buffer.size() - 4) * MaxDeflateRatio));
    qint64 position = 4;
    const TReadFn read = [&](char* data, qint64 max) {
        const qint64 count = std::min(max, qint64(buffer.size()) - position);
        std::memcpy(data, buffer.constData() + position, size_t(count));
        position += count;
        return count;
    };
    const TWriteFn write = [&](const char* data, qint64 count) {
        result.append(data, count);
        return true;
    };
    if (!InflateExact(read, write, size, {}, error))
        return false;
    buffer = std::move(result);
    return true;
}

qint64 ReadUncompressedSize(const QString& containerPath, QString* error)
{
    QFile container(containerPath);
    // No existence check here: a missing file gives the open error.
    if (!container.open(QIODevice::ReadOnly)) {
        if (error)
            *error
                = QStringLiteral("cannot open %1: %2").arg(containerPath, container.errorString());
        return -1;
    }
    QString reason;
    const qint64 size = ReadSizeField(container, reason);
    if (size < 0 && error)
        *error = reason;
    return size;
}
