#include "shell/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr int kConnectWaitMs = 1000;
constexpr qint64 kLongestRequest = 16;

QByteArray RequestLine()
{
    return QByteArray::number(TSingleInstance::RestoreRequest) + '\n';
}

}  // namespace

QString SingleInstanceName(const QString& windowClassName)
{
    return windowClassName + QLatin1Char('-') + QString::number(::getuid());
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::ReadRequest);
}

bool TSingleInstance::WakeRunningCopy(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(RequestLine());
    const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return sent;
}

bool TSingleInstance::Listen()
{
    // Asked first: listening with access options replaces a socket file of the same name,
    // which would take the name from a live copy.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.disconnectFromServer();
        return false;
    }
    if (server_->listen(name_))
        return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Only the socket file of a copy that crashed is left.
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void TSingleInstance::ReadRequest()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kLongestRequest).trimmed();
            if (line == QByteArray::number(RestoreRequest))
                emit restoreRequested();
            socket->disconnectFromServer();
        });
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}
