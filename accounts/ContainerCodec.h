#pragma once
// The backup container: the 512-byte stamp, the uncompressed size (32-bit signed,
// little-endian) and the file as one zlib stream. Files are streamed, never held whole, and
// written under a temporary name that is renamed into place only when complete.
#include "accounts/RKFileStamp.h"
#include "accounts/StreamIo.h"
#include "accounts/TrailingReadBack.h"

#include <QByteArray>
#include <QString>

// The size field is 32 bits and signed.
inline constexpr qint64 MaxPackedFileSize = 0x7FFFFFFF;
inline constexpr int PayloadOffset = StampHeaderSize;

enum class TContainerOutcome {
    Written,      // the output file is complete and in place
    NothingToDo,  // the input file does not exist; nothing written
    Failed,       // nothing written; Error says why
    Unreadable,   // written, but what reached the disk did not read back right; nothing left
};

struct TContainerResult {
    TContainerOutcome Outcome = TContainerOutcome::Written;
    QString Error;
    // A missing input is no error: the operation simply does nothing.
    explicit operator bool() const
    {
        return Outcome == TContainerOutcome::Written || Outcome == TContainerOutcome::NothingToDo;
    }
};

TContainerResult PackBackupFile(const QString& sourcePath, const QString& containerPath,
                                const TRKFileStamp& stamp, const TProgressFn& progress = {});
// The same, reading the container back from the disk as it is written (stamp, size field and
// the payload inflated against its size and Adler-32); the container is complete only when
// that check has passed. readBackProgress hears of the wait for its last part.
TContainerResult PackAndReadBack(const QString& sourcePath, const QString& containerPath,
                                 const TRKFileStamp& stamp, const TProgressFn& progress = {},
                                 const TProgressFn& readBackProgress = {},
                                 const TReadAtFn& readAt = ReadAtFromDisk);

// Checks the size and the Adler-32 of the payload; a damaged container leaves no target file
// and an existing target untouched.
TContainerResult UnpackBackupFile(const QString& containerPath, const QString& targetPath,
                                  const TProgressFn& progress = {});

// In memory: the buffer becomes the 4-byte size followed by the zlib stream, and back.
bool CompressStream(QByteArray& buffer, QString* error = nullptr);
bool DecompressStream(QByteArray& buffer, QString* error = nullptr);

// The uncompressed size a container gives, or -1 (with the reason) when it has none.
qint64 ReadUncompressedSize(const QString& containerPath, QString* error = nullptr);
