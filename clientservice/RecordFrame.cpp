#include "clientservice/RecordFrame.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

const QByteArray kSep = QByteArray::fromRawData(FieldSep, FieldSepSize);

}  // namespace

RecordFrame FindRecord(const QByteArray& buffer, qsizetype maxBytes)
{
    qsizetype pos = 0;
    for (int seen = 0; seen < RecordFieldCount; ++seen) {
        const qsizetype sep = buffer.indexOf(kSep, pos);
        if (sep < 0 || sep + kSep.size() > maxBytes)
            return {buffer.size() >= maxBytes ? FrameStatus::Bad : FrameStatus::Incomplete, 0};
        pos = sep + kSep.size();
    }
    return {FrameStatus::Complete, pos};
}

// Bytes that cannot be the start of a record are not one, and nothing after them up to the
// next segment can be trusted either.
bool CanStartRecord(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf(kSep);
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
