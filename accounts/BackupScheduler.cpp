#include "accounts/BackupScheduler.h"

#include "accounts/BackupSchedule.h"

namespace {

constexpr int CheckIntervalMs = 60 * 1000;

}  // namespace

TBackupScheduler::TBackupScheduler(TLinkData& link, LogFn log, MayRunFn mayRun, QObject* parent)
    : QObject(parent),
      FLink(link),
      FLog(std::move(log)),
      FMayRun(std::move(mayRun))
{
    FTimer.setInterval(CheckIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Check(QDateTime::currentDateTime()); });
}

void TBackupScheduler::Start()
{
    Check(QDateTime::currentDateTime());
    FTimer.start();
}

bool TBackupScheduler::Check(const QDateTime& now)
{
    const QDateTime last = FLastCheck;
    FLastCheck = now;
    if (!last.isValid())
        return false;
    const TBackupSchedule schedule = ReadBackupSchedule();
    if (schedule.State == TScheduleState::Off || NextScheduledRun(schedule, last.addMSecs(1)) > now)
        return false;
    if (FMayRun && !FMayRun()) {
        FLog(QStringLiteral("自动备份: 跳过，服务已停止"));
        return false;
    }
    for (const QString& line : RunScheduledBackups(FLink, schedule, now))
        FLog(line);
    return true;
}
