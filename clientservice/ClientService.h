#pragma once
// The client connection service: listens for the client programs, answers their handshake,
// records their logins in T_ClientLog and keeps the active-client count. It owns no widget;
// the main window and the headless mode show what it reports through its signals. It may live
// on a thread of its own (ClientServiceThread): its public calls are then made on that thread
// and the caller waits; what they throw reaches the caller.
#include "clientservice/AllowList.h"
#include "clientservice/ClientLink.h"
#include "clientservice/ConnectionLimits.h"
#include "clientservice/HeapReturn.h"
#include "clientservice/HostNames.h"
#include "clientservice/LogWriter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QHostInfo;
class ClientListener;
class QTcpSocket;
class TSocketInfo;
struct LoginRow;

// Why the port could not be opened, in the program's language where the reason is a common
// one; the system's text otherwise.
QString ListenFailureText(QAbstractSocket::SocketError error, const QString& systemText);

class ClientService : public QObject {
    Q_OBJECT
public:
    // Param1 and Param2 of every handshake reply (see the README's protocol section).
    struct HandshakeParams {
        qint32 param1;
        qint32 param2;
    };
    static HandshakeParams DefaultHandshakeParams();

    explicit ClientService(ClientLink link, QObject* parent = nullptr);
    ~ClientService() override;

    // Opens the listening socket on `port` (0: any free port), then closes every open log row
    // and sets the count to 0. False with the reason when the port cannot be opened; nothing
    // else changes then.
    bool Start(quint16 port, QString* reason = nullptr);
    // Closes the listening socket and every client connection (each through the disconnect
    // handling), then closes every open log row and sets the count to 0.
    void Stop();
    // These three answer at once from any thread, without waiting for the service's.
    bool IsListening() const { return listening_; }
    quint16 ListeningPort() const { return port_; }
    int ActiveCount() const { return activeCount_; }

    int ConnectionCount() const;
    // Distinct machines with an open log row, after every queued log write. Throws
    // dataaccess::DbError.
    int CountOpenClients();
    // The running-mode timer's reconciliation: when the connections differ from the count,
    // the count becomes min(CountOpenClients, connections). Throws dataaccess::DbError.
    void ReconcileCount();
    // Closes every client connection, in the order they came; their rows are closed on return.
    void DisconnectAll();

    void SetHandshakeParams(HandshakeParams params);
    // Connections from peers outside the list are closed at once, unanswered.
    void SetAllowList(ClientAllowList list);
    // Bytes a connection may buffer without completing a record before it is dropped.
    void SetMaxBufferedBytes(qsizetype bytes);
    void SetLimits(const ConnectionLimits& limits);
    ConnectionLimits Limits() const;
    // Replies queued in the program for every connection, not yet handed to the system.
    qint64 UnsentBytes() const;
    // Log writes waiting to be handed to the writer thread.
    qsizetype QueuedLogWrites() const;
    // Closes the connections that have waited too long for a record to complete; run by a
    // timer while the service listens.
    void CloseStalledConnections();
    // When the heap freed by a burst of connections goes back to the system.
    void SetHeapReturn(const HeapReturnPolicy::Settings& settings);
    // Times the freed heap was handed back.
    int HeapReturns() const;

signals:
    void activeCountChanged(int count);
    // One line per service event, for the headless log.
    void serviceEvent(const QString& line);
    // A client sent something that is not a record; `peer` is "address:port".
    void badRecord(const QString& peer);
    // The count could not be read from the log (the text of the database error).
    void countFailed(const QString& text);

private:
    struct Client;

    // On the service's thread, with no hand-over: every socket event asks.
    int Connections() const { return int(order_.size()); }

    bool OnServiceThread() const
    {
        return QThread::currentThread() == thread() || !thread()->isRunning();
    }
    // Runs `work` on the service's thread and waits for it.
    template <class Work> auto RunOnServiceThread(Work work) const -> decltype(work());

    void ServerSocketClientConnect(QTcpSocket* socket);
    void WireSocket(QTcpSocket* socket, quint64 id);
    void ServerSocketClientRead(Client& client);
    void ServerSocketClientDisconnect(Client& client);
    void ServerSocketClientError(Client& client);
    void HandleRecord(Client& client, qint32 type, const QByteArray& record);
    void ReplyHandshake(Client& client, const QByteArray& record);
    void ReadRecords(Client& client);
    void ContinueLater(Client& client);
    bool TakeInput(Client& client);
    void NoteWaiting(Client& client);
    bool WithinCaps(const QHostAddress& peer);
    void RecordLogin(Client& client, const QByteArray& record);
    void LookUpName(const QString& address, quint16 port);
    void NameLogins(const QString& address, const QHostInfo& info);
    void CloseOpenRows();
    // `storedEvent`, when given, is reported once the statement has run.
    void QueueWrite(const QString& sql, const QString& storedEvent = QString());
    void QueueFlush();
    void CatchUpWithWriter();
    void FlushLog();
    // Every queued write stored (or failed) on return.
    void WritePending();
    void WriteOnThisThread();
    LogWriter* Writer();
    void DropWriter();
    void WriterFinished();
    void CollectWriter(LogWriter::Wait wait);
    void SetActiveCount(int count);
    bool TryCount(int& count);
    void DropBuffer(Client& client);
    Client* Find(quint64 id);
    // The link's account-list connection, or one of the service's own when the link lends
    // none (the service on a thread of its own must not share the window's).
    dataaccess::Connection* AccList();
    dataaccess::Connection* OwnConnection();
    // Both follow the link: a new password or server gives them a new connection.
    QString LinkText() const;
    std::unique_ptr<dataaccess::Connection> OpenLinkConnection(const QString& text,
                                                               qint64& retryAt);

    bool Admit(QTcpSocket* socket);
    void NoteConnectionCount();
    void ReturnHeapIfQuiet();

    ClientLink link_;
    HandshakeParams params_;
    // The start of every handshake reply, made again when the password or the parameters change.
    QByteArray replyHead_;
    QString replyPassword_;
    ClientAllowList allowList_;
    QSet<QString> refusedPeers_;  // addresses already logged as refused
    ConnectionLimits limits_;
    ClientListener* listener_;
    std::unordered_map<quint64, std::unique_ptr<Client>> clients_;  // looked up on every event
    std::vector<quint64> order_;      // connection ids in the order they came
    QHash<QString, int> perAddress_;  // connections from each address
    quint64 nextId_ = 1;
    std::atomic<int> activeCount_ = 0;
    std::atomic<bool> listening_ = false;
    std::atomic<quint16> port_ = 0;

    // Log writes gathered over a few milliseconds go to disk in one transaction, so a burst of
    // logins costs one durable commit; the count follows once they are written.
    enum class Recount { None, BoundedByConnections, OpenRows };
    void ApplyCount(Recount recount, int openClients);
    std::vector<LogWrite> pendingWrites_;
    Recount recount_ = Recount::None;
    QTimer* flushTimer_;
    // The writes run on the writer's thread when the link can give it a connection: the
    // sockets are not kept waiting for the disk. One batch at a time; what comes meanwhile
    // waits for the next.
    std::unique_ptr<LogWriter> writer_;
    QString writerText_;                    // what its connection was opened with
    Recount batchRecount_ = Recount::None;  // of the batch in the writer's hands
    int leftSinceCount_ = 0;     // connections taken off the count since that batch was handed over
    qint64 writerRetryAt_ = -1;  // after a connection could not be opened
    // The service's own account-list connection, when the link lends none; same rules.
    std::unique_ptr<dataaccess::Connection> own_;
    QString ownText_;
    qint64 ownRetryAt_ = -1;

    QElapsedTimer clock_;  // the time connections have waited for a record
    QTimer* stallTimer_;
    bool capLogged_ = false;
    HostNames hostNames_;
    QHash<QString, qint64> lookupFloors_;  // the log's last key as each lookup under way began
    HeapReturnPolicy heapReturn_;
    QTimer* heapTimer_;  // waits for the quiet after a burst
    int heapReturns_ = 0;
};

template <class Work> auto ClientService::RunOnServiceThread(Work work) const -> decltype(work())
{
    using Result = decltype(work());
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result {};
    auto* self = const_cast<ClientService*>(this);
    QMetaObject::invokeMethod(
        self,
        [&] {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    result.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}
