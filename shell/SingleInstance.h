#pragma once
// One running copy per user: the first copy listens on a local socket named after its window
// class and the user; a later copy asks it to show itself and ends.
#include <QObject>
#include <QString>

class QLocalServer;

// "QMXCMServer" (or "QMXSMServer" outside edition 51) joined with the user's id.
QString SingleInstanceName(const QString& windowClassName);

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The request a later copy sends, the number of the old restore message.
    static constexpr int RestoreRequest = 2050;

    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);

    // True when a running copy took the restore request.
    static bool WakeRunningCopy(const QString& name);
    // Becomes the running copy. A name left behind by a copy that crashed is taken over;
    // false when another copy answers on it.
    bool Listen();

signals:
    void restoreRequested();

private:
    void ReadRequest();

    QString name_;
    QLocalServer* server_;
};
