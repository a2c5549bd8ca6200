#pragma once
// Callbacks through which the container codec reads, writes and reports progress, so the same
// code serves files and in-memory buffers and knows nothing of windows.
#include <QtGlobal>

#include <functional>

// Fills up to max bytes; answers the count, 0 at the end, -1 on failure.
using TReadFn = std::function<qint64(char* data, qint64 max)>;
// Takes all size bytes; answers false on failure.
using TWriteFn = std::function<bool(const char* data, qint64 size)>;
// Called on the caller's thread as the work advances; total is -1 when unknown.
using TProgressFn = std::function<void(qint64 done, qint64 total)>;

// Reads until max bytes or the end; answers the count, -1 on failure.
inline qint64 ReadFull(const TReadFn& read, unsigned char* data, qint64 max)
{
    qint64 total = 0;
    while (total < max) {
        const qint64 got = read(reinterpret_cast<char*>(data + total), max - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}
