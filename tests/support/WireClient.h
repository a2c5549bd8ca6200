#pragma once
// A client program as the service meets it: a real loopback socket speaking the wire record.
#include "clientservice/RKSocket.h"

#include <QTcpSocket>

class WireClient {
public:
    explicit WireClient(quint16 port);

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    quint16 localPort() const { return socket_.localPort(); }

    void send(const QByteArray& bytes);
    // Sends in pieces, letting the server read each before the next goes out.
    void sendInPieces(const QByteArray& bytes, const QList<qsizetype>& cuts);
    void handshake(const TSocketInfo& record) { send(Encoded(1, record)); }
    void login(const TSocketInfo& record) { send(Encoded(2, record)); }

    // The next complete record from the server; empty after timeoutMs without one.
    QByteArray nextReply(int timeoutMs = 5000);
    // What has arrived so far, after the event loop ran a little.
    QByteArray pendingBytes();
    void close();  // waits up to a second for the socket to close
    bool waitClosedByServer();

    static QByteArray Encoded(qint32 type, TSocketInfo record);

private:
    QTcpSocket socket_;
    QByteArray received_;
};
