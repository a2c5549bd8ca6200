#pragma once
// One running copy per user: the first copy takes a lock and listens on a local socket named
// after its window class and the user, in a folder only this user can enter; a later copy
// asks it to show itself and ends.
#include <QLockFile>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

// "QMXCMServer" (or "QMXSMServer" outside edition 51) joined with the user's id.
QString SingleInstanceName(const QString& windowClassName);

// The folder of this user's single-instance sockets: $XDG_RUNTIME_DIR when it is the user's
// own and closed to others, else a folder made for this user in the temporary folder. Empty
// when neither can be had safely (another user made the folder first).
QString PrivateRuntimeFolder();

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The request a later copy sends, the number of the old restore message.
    static constexpr int RestoreRequest = 2050;

    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);

    // Asks the running copy to show itself; its program directory when it took the request.
    static std::optional<QString> WakeRunningCopy(const QString& name);
    // Becomes the running copy: false when another copy holds the name (the lock is taken
    // atomically, so of two copies started together exactly one wins).
    bool Listen();
    // The program directory told to a copy that wakes this one.
    void SetProgramDirectory(const QString& directory) { directory_ = directory; }

signals:
    void restoreRequested();

private:
    void ReadRequest();

    QString path_;
    QString directory_;
    QLockFile lock_;
    QLocalServer* server_;
};
