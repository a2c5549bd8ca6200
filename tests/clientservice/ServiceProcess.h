#pragma once
// The client service running in a child process (clientservice_host), so that what clients
// cost it is measured on its own memory, descriptors and event loop.
#include <QProcess>
#include <QStringList>

class ServiceProcess {
public:
    struct Stat {
        int connections = -1;
        qint64 unsent = -1;
        long recorded = -1;
        long acceptCalls = -1;
        long acceptFailures = -1;
        long cannotAcceptLines = -1;
        long residentKiB = -1;
    };

    explicit ServiceProcess(const QStringList& options = {});
    ~ServiceProcess();

    quint16 port() const { return port_; }
    bool running() const { return process_.state() == QProcess::Running; }
    int rows(const QString& where = QString());
    Stat stat();
    // CPU seconds the process has used, user and system.
    double cpuSeconds() const;

private:
    QString ask(const QString& command);

    QProcess process_;
    quint16 port_ = 0;
};
