#pragma once
// The one record the client programs and the server exchange: nine fields, each followed
// by FieldSep, as GBK bytes on the wire. Empty strings travel as "null".
#include "clientservice/RecordFrame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

enum class DecodeResult { Decoded, TooFewFields };

class TSocketInfo {
public:
    qint32 MsgType = 0;  // 1 handshake, 2 login notice
    qint32 Param1 = 0;
    qint32 Param2 = 0;
    QString DBPassword;
    QString DBName;  // account-set code
    QString AccName;
    QString LoginUser;
    QString Reserved1;  // carried back unchanged
    QString Reserved2;

    QByteArray Encode() const;
    // A text with fewer than nine fields leaves the record as it was; the caller decides
    // how the operator hears of it (ShortRecordText).
    DecodeResult Decode(const QByteArray& text);

private:
    // The bytes each string field arrived as: a field the program leaves alone goes back
    // exactly as it came, even bytes that are not valid GBK.
    std::array<QByteArray, RecordFieldCount - 3> arrived_;
};

// The message type of a received text without building a record; -1 when it has none.
qint32 GetMsgType(QByteArrayView text);

// The handshake reply without building a record, as the service sends it to every client:
// the head (type 1, the two parameters and the password) once, then for each reply the
// fields the client sent that go back unchanged. Gives the bytes of decoding the received
// text, setting those four fields and encoding the record.
QByteArray HandshakeReplyHead(qint32 param1, qint32 param2, const QString& password);
void AppendCarriedFields(QByteArray& reply, QByteArrayView received);

// What the operator is told about a record with too few fields, and its caption.
QString ShortRecordText();
QString ShortRecordCaption();
