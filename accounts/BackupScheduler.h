#pragma once
// Runs the automatic backups while the server runs: once a minute it looks whether the
// schedule's time of day has passed since the last look, and then runs one pass, each of its
// lines going to the log. The pass runs on a thread of its own with its own connections, so
// the client service keeps answering while account sets are backed up. What each pass
// reported is kept with the schedule (ReadLastBackupPass), so it outlives the process.
#include "accounts/BackupSchedule.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <mutex>
#include <thread>

class TLinkData;

class TBackupScheduler : public QObject {
public:
    using LogFn = std::function<void(const QString& line)>;
    // False while the account sets are being administered (the service is stopped then).
    using MayRunFn = std::function<bool()>;

    // `link` gives the server and password the pass connects with.
    TBackupScheduler(TLinkData& link, LogFn log, MayRunFn mayRun, QObject* parent = nullptr);
    // Waits for a pass still running.
    ~TBackupScheduler() override;

    // Which account sets have clients logged in: a pass skips them.
    void SetHasClients(HasClientsFn hasClients) { FHasClients = std::move(hasClients); }

    // Looks once a minute from now on; the first look only sets the clock.
    void Start();
    // One look at `now`: starts the pass when the schedule's time fell after the last look.
    // Answers whether it started one.
    bool Check(const QDateTime& now);
    // Whether a pass has started and its end has not been logged yet.
    bool PassRunning() const { return FRunning; }
    // Waits for the pass to end and logs what it has not logged yet.
    void WaitForPass();

private:
    void StartPass(const TBackupSchedule& schedule, const QDateTime& now);
    // From the worker: its lines, and that it has ended.
    void Finish(const QStringList& lines);
    void Drain();
    // Logs a line of the pass started at `at` and keeps it in the settings.
    void Report(const QString& line, const QDateTime& at);

    TLinkData& FLink;
    LogFn FLog;
    MayRunFn FMayRun;
    HasClientsFn FHasClients;
    QTimer FTimer;
    QDateTime FLastCheck;
    QDateTime FPassAt;
    TBackupPassReport FLastPass;
    bool FRunning = false;
    std::thread FWorker;
    std::mutex FMutex;  // guards the two below, which the worker fills
    QStringList FPending;
    bool FFinished = false;
};
