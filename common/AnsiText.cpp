/*
 * Counts code points, one byte for ASCII and two otherwise: "a中" gives 1 + 2 = 3.
 */
#include "common/AnsiText.h"

#include <QList>

int AnsiByteLength(const QString& text)
{
    int bytes = 0;
    for (const uint ch : text.toUcs4())
        bytes += ch < 0x80 ? 1 : 2;
    return bytes;
}
