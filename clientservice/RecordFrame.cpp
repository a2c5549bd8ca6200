#include "clientservice/RecordFrame.h"

#include <QByteArrayView>

#include <algorithm>

#include <cstring>

// Every record is searched through for its separators on the way in and out: the line feed
// is looked for with memchr rather than through a general substring search.
qsizetype FindSeparator(QByteArrayView text, qsizetype from)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + from; p + 1 < end;) {
        const auto* feed
            = static_cast<const char*>(std::memchr(p, FieldSep[0], size_t(end - p - 1)));
        if (!feed)
            return -1;
        if (feed[1] == FieldSep[1])
            return feed - begin;
        p = feed + 1;
    }
    return -1;
}

RecordFrame FindRecord(const QByteArray& buffer, qsizetype maxBytes)
{
    qsizetype pos = 0;
    for (int seen = 0; seen < RecordFieldCount; ++seen) {
        const qsizetype sep = FindSeparator(buffer, pos);
        if (sep < 0 || sep + FieldSepSize > maxBytes)
            return {buffer.size() >= maxBytes ? FrameStatus::Bad : FrameStatus::Incomplete, 0};
        pos = sep + FieldSepSize;
    }
    return {FrameStatus::Complete, pos};
}

// Bytes that cannot be the start of a record are not one, and nothing after them up to the
// next segment can be trusted either.
bool CanStartRecord(const QByteArray& buffer)
{
    const qsizetype end = FindSeparator(buffer);
    QByteArrayView head = end < 0 ? QByteArrayView(buffer) : QByteArrayView(buffer).first(end);
    if (end < 0 && head.endsWith('\x0A'))
        head.chop(1);  // the first half of a separator
    if (end >= 0 && head.isEmpty())
        return false;
    if (head.startsWith('-') || head.startsWith('+'))
        head = head.sliced(1);
    if (head.size() > MaxTypeDigits)
        return false;
    return std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
}
