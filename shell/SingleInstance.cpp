#include "SingleInstance.h"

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
    if (server_->listen(name_))
        return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Someone holds the name: a live copy answers, a crashed one left only its socket file.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.disconnectFromServer();
        return false;
    }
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
