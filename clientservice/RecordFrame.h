#pragma once
// The framing rules of the client wire: the separator, the field count, the size a record may
// reach, where a record ends in the bytes of a stream and whether bytes can begin one.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Line feed, then the substitute character.
inline constexpr char FieldSep[] = "\x0A\x1A";
inline constexpr qsizetype FieldSepSize = 2;
inline constexpr int RecordFieldCount = 9;

// Largest record a connection may buffer; a client that sends more without completing
// one is broken or hostile.
inline constexpr qsizetype MaxRecordBytes = 64 * 1024;

// A message type is a signed 32-bit decimal: at most this many digits after its sign.
inline constexpr int MaxTypeDigits = 11;

// Where the next record ends in a connection's buffered bytes. A record ends with the
// separator after its ninth field, as every encoder writes it.
enum class FrameStatus { Complete, Incomplete, Bad };
struct RecordFrame {
    FrameStatus status;
    qsizetype length;  // bytes of the complete record, separator included; 0 otherwise
};
// Where the next separator starts in `text` at or after `from`; -1 when none does.
qsizetype FindSeparator(QByteArrayView text, qsizetype from = 0);

RecordFrame FindRecord(const QByteArray& buffer, qsizetype maxBytes = MaxRecordBytes);

// Whether the buffered bytes can be the start of a record: a decimal message type (or the
// part of one that has arrived) before the first separator.
bool CanStartRecord(const QByteArray& buffer);
