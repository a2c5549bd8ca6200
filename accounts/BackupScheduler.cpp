/*
 * Runs scheduled backup passes on a worker thread. A one-minute timer calls Check, which starts a
 * pass when a scheduled time fell since the previous look. StartPass hands RunPass copies of the
 * connection details. The worker passes its lines to Finish under FMutex, and Finish queues Drain
 * back onto the object's thread. Drain reports each line through Report and joins the worker once
 * it has ended; only then is FRunning cleared.
 */
#include "accounts/BackupScheduler.h"

#include "accounts/BackupSchedule.h"
#include "common/ConsolePrompter.h"
#include "common/Prompter.h"
#include "database/LinkDM.h"

#include <QTextStream>

namespace {

constexpr int CheckIntervalMs = 60 * 1000;

struct TPassLink {
    dataaccess::Backend Backend;
    QString EngineDataDir;
    QString ServerName;
    QString Password;
};

// One pass on the calling thread: its own connections, and every message it would show
// becomes a line of the log instead.
QStringList RunPass(const TPassLink& from, const TBackupSchedule& schedule, const QDateTime& at,
                    const HasClientsFn& hasClients)
{
    QString shown;
    QStringList lines;
    {
        // The stream lives in this inner block so that its destructor flushes everything into
        // shown before it is split below.
        QTextStream stream(&shown);
        ConsolePrompter silent({}, &stream);
        ThreadPrompterScope scope(silent);
        try {
            TLinkData link(from.Backend, from.EngineDataDir);
            if (link.ConnectAccListDB(from.ServerName, AccListDBName, from.Password, false))
                lines = RunScheduledBackups(link, schedule, at, hasClients);
            else
                lines << QStringLiteral("自动备份: 联接账套集数据库失败");
        } catch (const std::exception& e) {
            // Catching here keeps an exception from leaving the worker's function, which would
            // terminate the process.
            lines << QStringLiteral("自动备份: ") + QString::fromStdString(e.what());
        }
    }
    for (const QString& line : shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << QStringLiteral("自动备份: ") + line;
    return lines;
}

}  // namespace

void TBackupScheduler::Report(const QString& line, const QDateTime& at)
{
    // A different start time begins a new record, so a skip reported at its own time replaces the
    // previous pass's lines.
    if (FLastPass.At != at)
        FLastPass = {at, {}};
    FLastPass.Lines << line;
    // Kept before the line is shown, so whoever shows it reads the pass with it.
    if (!WriteLastBackupPass(FLastPass))
        FLog(QStringLiteral("自动备份: 保存自动备份结果失败"));
    FLog(line);
}

TBackupScheduler::TBackupScheduler(TLinkData& link, LogFn log, MayRunFn mayRun, QObject* parent)
    : QObject(parent),
      FLink(link),
      FLog(std::move(log)),
      FMayRun(std::move(mayRun))
{
    FTimer.setInterval(CheckIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Check(QDateTime::currentDateTime()); });
}

TBackupScheduler::~TBackupScheduler()
{
    WaitForPass();
}

void TBackupScheduler::Start()
{
    Check(QDateTime::currentDateTime());
    FTimer.start();
}

bool TBackupScheduler::Check(const QDateTime& now)
{
    const QDateTime last = FLastCheck;
    // Set before any return, so each look covers only the time since the previous one, even when
    // it runs nothing.
    FLastCheck = now;
    if (!last.isValid())
        return false;
    const TBackupSchedule schedule = ReadBackupSchedule();
    // The search starts one millisecond past the last look. With the last look at 01:59:30, a
    // schedule of 02:00 and now at 02:00:30, a pass starts; the next look searches from 02:00:30
    // on.
    if (schedule.State == TScheduleState::Off || NextScheduledRun(schedule, last.addMSecs(1)) > now)
        return false;
    if (FMayRun && !FMayRun()) {
        Report(QStringLiteral("自动备份: 跳过，服务已停止"), now);
        return false;
    }
    if (FRunning) {
        Report(QStringLiteral("自动备份: 跳过，上一次自动备份尚未结束"), now);
        return false;
    }
    StartPass(schedule, now);
    return true;
}

void TBackupScheduler::StartPass(const TBackupSchedule& schedule, const QDateTime& now)
{
    // Assigning to a std::thread that is still joinable would terminate the process, so any
    // finished worker is joined first.
    if (FWorker.joinable())
        FWorker.join();
    FRunning = true;
    FPassAt = now;
    const TPassLink from {FLink.backend(), FLink.engineDataDir(), FLink.ServerName(),
                          FLink.SAPassword()};
    // hasClients is copied, so a later SetHasClients does not touch what the worker is reading.
    FWorker = std::thread([this, from, schedule, now, hasClients = FHasClients] {
        Finish(RunPass(from, schedule, now, hasClients));
    });
}

void TBackupScheduler::Finish(const QStringList& lines)
{
    {
        std::lock_guard lock(FMutex);
        FPending << lines;
        FFinished = true;
    }
    // Queued, so Drain, and with it Report and the log, run on the object's thread, not the
    // worker's.
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TBackupScheduler::Drain()
{
    QStringList lines;
    bool finished = false;
    {
        std::lock_guard lock(FMutex);
        lines.swap(FPending);
        std::swap(finished, FFinished);
    }
    for (const QString& line : lines)
        Report(line, FPassAt);
    if (finished) {
        if (FWorker.joinable())
            FWorker.join();
        FRunning = false;
    }
}

void TBackupScheduler::WaitForPass()
{
    if (FWorker.joinable())
        FWorker.join();
    // Called directly because the queued Drain cannot run while this thread is blocked in join;
    // the queued one later finds nothing left.
    Drain();
}
