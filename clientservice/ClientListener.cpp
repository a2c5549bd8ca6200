#include "clientservice/ClientListener.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Connections taken in one turn of the event loop, so a burst does not hold up the clients
// already connected.
constexpr int kAcceptsPerTurn = 64;

}  // namespace

ClientListener::ClientListener(QObject* parent)
    : QObject(parent),
      server_(new QTcpServer(this)),
      retryTimer_(new QTimer(this))
{
    server_->setListenBacklogSize(1024);
    retryTimer_->setSingleShot(true);
    retryTimer_->setInterval(500);
    connect(retryTimer_, &QTimer::timeout, this, [this] {
        if (notifier_)
            notifier_->setEnabled(true);
    });
}

bool ClientListener::Listen(quint16 port, QAbstractSocket::SocketError* error, QString* systemText)
{
    if (!server_->listen(QHostAddress::Any, port)) {
        if (error)
            *error = server_->serverError();
        if (systemText)
            *systemText = server_->errorString();
        return false;
    }
    server_->pauseAccepting();  // its own accepting stays off: this class does it
    notifier_ = new QSocketNotifier(server_->socketDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ClientListener::AcceptPending);
    failing_ = false;
    return true;
}

void ClientListener::Close()
{
    retryTimer_->stop();
    delete notifier_;
    notifier_ = nullptr;
    server_->close();
}

bool ClientListener::IsListening() const
{
    return server_->isListening();
}

quint16 ClientListener::Port() const
{
    return server_->serverPort();
}

void ClientListener::SetRetryMs(int ms)
{
    retryTimer_->setInterval(ms);
}

void ClientListener::AcceptPending()
{
    const int listening = int(server_->socketDescriptor());
    for (int i = 0; i < kAcceptsPerTurn && notifier_; ++i) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;  // that one connection is gone; others may wait
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                failing_ = false;  // caught up: a later failure is news again
            else
                Pause(errno);
            return;
        }
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        emit connected(socket);
    }
}

void ClientListener::DescriptorFreed()
{
    if (retryTimer_->isActive() && notifier_) {
        retryTimer_->stop();
        notifier_->setEnabled(true);
    }
}

// Out of descriptors (or memory) the pending connection stays queued and the listener stays
// readable: trying again at once would spin.
void ClientListener::Pause(int error)
{
    notifier_->setEnabled(false);
    retryTimer_->start();
    if (!std::exchange(failing_, true))
        emit acceptFailed(QString::fromLocal8Bit(std::strerror(error)));
}
