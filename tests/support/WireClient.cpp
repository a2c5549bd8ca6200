#include "WireClient.h"

#include "WaitUntil.h"

#include <QHostAddress>
#include <QTest>

WireClient::WireClient(quint16 port)
{
    socket_.connectToHost(QHostAddress::LocalHost, port);
    WaitUntil([this] { return connected(); });
}

void WireClient::send(const QByteArray& bytes)
{
    socket_.write(bytes);
    socket_.flush();
}

void WireClient::sendInPieces(const QByteArray& bytes, const QList<qsizetype>& cuts)
{
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        send(bytes.mid(from, cut - from));
        from = cut;
        QTest::qWait(20);
    }
    send(bytes.mid(from));
}

QByteArray WireClient::nextReply(int timeoutMs)
{
    RecordFrame frame {FrameStatus::Incomplete, 0};
    WaitUntil(
        [&] {
            received_ += socket_.readAll();
            frame = FindRecord(received_);
            return frame.status != FrameStatus::Incomplete;
        },
        timeoutMs);
    if (frame.status != FrameStatus::Complete)
        return {};
    const QByteArray record = received_.left(frame.length);
    received_.remove(0, frame.length);
    return record;
}

QByteArray WireClient::pendingBytes()
{
    QTest::qWait(50);
    received_ += socket_.readAll();
    return received_;
}

void WireClient::close()
{
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(1000);
}

bool WireClient::waitClosedByServer()
{
    return WaitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
}

QByteArray WireClient::Encoded(qint32 type, TSocketInfo record)
{
    record.MsgType = type;
    return record.Encode();
}
