#pragma once
// Helpers of the shell tests: free loopback ports, waiting on the event loop, a client that
// speaks the wire record.
#include "clientservice/RKSocket.h"

#include <QTcpSocket>

#include <functional>

// A port nothing listens on right now.
quint16 FreePort();
// Runs the event loop until the condition holds; false after five seconds without it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// A client program on a loopback socket.
class TestClient {
public:
    explicit TestClient(quint16 port);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    quint16 localPort() const { return socket_.localPort(); }
    void send(qint32 type, TSocketInfo record);
    // The next complete record; empty when none came.
    QByteArray nextReply();
    void close();

private:
    QTcpSocket socket_;
    QByteArray received_;
};
