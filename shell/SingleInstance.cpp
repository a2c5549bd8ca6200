#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectWaitMs = 1000;
// The running copy may be busy for a moment (a start, a backup's step): it answers once its
// loop turns, and it is known to be there, so waiting longer costs nothing.
constexpr int kAnswerWaitMs = 10000;
constexpr qint64 kLongestRequest = 16;
constexpr qint64 kLongestAnswer = 4096;

QByteArray RequestLine()
{
    return QByteArray::number(TSingleInstance::RestoreRequest) + '\n';
}

// A folder of this user that nobody else may enter, not a link someone else planted.
bool IsPrivateFolder(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString SocketPath(const QString& name)
{
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

}  // namespace

QString SingleInstanceName(const QString& windowClassName)
{
    return windowClassName + QLatin1Char('-') + QString::number(::getuid());
}

QString PrivateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    const QString own
        = QDir::tempPath() + QStringLiteral("/qmxcwsrv-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);  // fails harmlessly when it exists
    return IsPrivateFolder(own) ? own : QString();
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent),
      path_(SocketPath(name)),
      lock_(path_.isEmpty() ? QString() : path_ + QStringLiteral(".lock")),
      server_(new QLocalServer(this))
{
    lock_.setStaleLockTime(0);  // only a dead holder frees the name
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::ReadRequest);
}

std::optional<QString> TSingleInstance::WakeRunningCopy(const QString& name)
{
    const QString path = SocketPath(name);
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectWaitMs))
        return std::nullopt;
    socket.write(RequestLine());
    if (!socket.waitForBytesWritten(kConnectWaitMs))
        return std::nullopt;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < kLongestAnswer
           && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(kAnswerWaitMs)))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return QString::fromUtf8(answer.trimmed());
}

bool TSingleInstance::Listen()
{
    if (path_.isEmpty() || !lock_.tryLock(0))
        return false;
    // The lock is ours, so a socket file left here is a crashed copy's.
    QLocalServer::removeServer(path_);
    return server_->listen(path_);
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
            if (line == QByteArray::number(RestoreRequest)) {
                socket->write(directory_.toUtf8() + '\n');
                socket->flush();
                emit restoreRequested();
            }
            socket->disconnectFromServer();
        });
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}
