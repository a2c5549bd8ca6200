#pragma once
// Writes one zlib stream (level 9, 32 KiB window, memory level 8) with its blocks deflated on
// several threads: each block is primed with the last 32 KiB of the one before and ends on a
// byte boundary, so the pieces join into a single standard stream. Memory stays bounded by a
// fixed number of blocks in flight, whatever the input size.
#include "accounts/StreamIo.h"

#include <QString>

struct TDeflateOptions {
    int Threads = 0;                // 0: one per processor core
    qint64 BlockSize = 256 * 1024;  // bytes of input per block
    int Level = 9;
};

// Reads the input to its end and writes the zlib stream. Answers the number of input bytes
// consumed, or -1 on failure with the reason in error.
qint64 DeflateParallel(const TReadFn& read, const TWriteFn& write, const TDeflateOptions& options,
                       const TProgressFn& progress, qint64 progressTotal, QString* error);
