#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal closed) turned into an event-loop signal, so the
// program stops its service and closes the open log rows instead of dying with them open.
#include <QObject>

class QSocketNotifier;

class TStopSignals : public QObject {
    Q_OBJECT
public:
    explicit TStopSignals(QObject* parent = nullptr);

    // False when the signals cannot be caught.
    bool Catch();

signals:
    void stopRequested();

private:
    void ReadSignal();

    QSocketNotifier* notifier_ = nullptr;
};
