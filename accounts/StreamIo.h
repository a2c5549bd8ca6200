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
