#pragma once
// The service's listening socket. It accepts by itself rather than through QTcpServer, whose
// listener keeps the first error it met: after one "would block" it takes running out of file
// descriptors for a temporary error and tries again at once, for good. Here an accept that
// fails for want of descriptors or memory stops the listener for a pause, then it tries again.
#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

class ClientListener : public QObject {
    Q_OBJECT
public:
    explicit ClientListener(QObject* parent = nullptr);

    // Listens on every address at `port` (0: any free port). False with the reason's code and
    // the system's text when the port cannot be opened.
    bool Listen(quint16 port, QAbstractSocket::SocketError* error, QString* systemText);
    void Close();
    bool IsListening() const;
    quint16 Port() const;
    void SetRetryMs(int ms);
    // A connection has closed: a paused listener tries again at once rather than after the
    // pause, as there is a descriptor for it now.
    void DescriptorFreed();

signals:
    // A new connection; the receiver owns the socket.
    void connected(QTcpSocket* socket);
    // The first failed accept until the listener has caught up again, with the system's text.
    void acceptFailed(const QString& reason);

private:
    void AcceptPending();
    void Pause(int error);

    QTcpServer* server_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retryTimer_;
    bool failing_ = false;
};
