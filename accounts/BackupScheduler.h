#pragma once
// Runs the automatic backups while the server runs: once a minute it looks whether the
// schedule's time of day has passed since the last look, and then runs one pass, each of its
// lines going to the log.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class TLinkData;

class TBackupScheduler : public QObject {
public:
    using LogFn = std::function<void(const QString& line)>;
    // False while the account sets are being administered (the service is stopped then).
    using MayRunFn = std::function<bool()>;

    TBackupScheduler(TLinkData& link, LogFn log, MayRunFn mayRun, QObject* parent = nullptr);

    // Looks once a minute from now on; the first look only sets the clock.
    void Start();
    // One look at `now`: runs the pass when the schedule's time fell after the last look.
    // Answers whether it ran.
    bool Check(const QDateTime& now);

private:
    TLinkData& FLink;
    LogFn FLog;
    MayRunFn FMayRun;
    QTimer FTimer;
    QDateTime FLastCheck;
};
