#pragma once
// Inflates one zlib stream and checks it on the way: exactly the expected number of bytes must
// come out and the Adler-32 at its end must match them. Checksumming and writing run on a
// second thread so they overlap the (serial) inflate. Data after the stream is not looked at.
#include "accounts/StreamIo.h"

#include <QString>

bool InflateExact(const TReadFn& read, const TWriteFn& write, qint64 expectedSize,
                  const TProgressFn& progress, QString* error);
