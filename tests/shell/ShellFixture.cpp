#include "ShellFixture.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

TestClient::TestClient(quint16 port)
{
    socket_.connectToHost(QHostAddress::LocalHost, port);
    WaitUntil([this] { return connected(); });
}

void TestClient::send(qint32 type, TSocketInfo record)
{
    record.MsgType = type;
    socket_.write(record.Encode());
    socket_.flush();
}

QByteArray TestClient::nextReply()
{
    RecordFrame frame{FrameStatus::Incomplete, 0};
    WaitUntil([&] {
        received_ += socket_.readAll();
        frame = FindRecord(received_);
        return frame.status != FrameStatus::Incomplete;
    });
    if (frame.status != FrameStatus::Complete)
        return {};
    const QByteArray record = received_.left(frame.length);
    received_.remove(0, frame.length);
    return record;
}

void TestClient::close()
{
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(1000);
}
