/*
 * Checks automatic backups from the stored settings to the files they leave behind. The schedule
 * is read and written with defaults, and the next run time is computed from it. Old scheduled
 * containers are pruned per account set, one pass backs up the chosen sets, and the scheduler
 * starts passes on a thread of its own. Each test builds its own BackupHome or TempHome, so
 * settings and files never carry from one test to the next. Scheduled containers are named
 * code-yyMMdd-HHmm.cwz after the run time, and the pruning and folder checks rely on that name.
 */
#include "BackupHome.h"

#include "accounts/BackupSchedule.h"
#include "accounts/BackupScheduler.h"
#include "accounts/ContainerCodec.h"
#include "shell/ClientLogins.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Creates an empty file. ASSERT_TRUE in a void helper returns only from the helper, so a failed
// open is reported but the calling test goes on.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Sorted by name, so the comparisons with literal lists do not depend on the order the directory
// gives.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(BackupSchedule, StoredInTheServerIniFileWithDefaults)
{
    BackupHome home;
    // Nothing has been written in this fresh home yet, so every field read here is a default.
    const TBackupSchedule none = ReadBackupSchedule();
    EXPECT_EQ(none.State, TScheduleState::Off);
    EXPECT_EQ(none.TimeOfDay, QTime(2, 0));
    EXPECT_TRUE(none.Codes.isEmpty());
    EXPECT_EQ(none.Keep, 7);

    // The fields in order are state, time of day, codes, folder and how many containers to keep,
    // matching the reads below.
    const TBackupSchedule chosen {TScheduleState::On,
                                  QTime(23, 30),
                                  {QStringLiteral("A"), QStringLiteral("B")},
                                  home.home().file(QStringLiteral("Auto")),
                                  3};
    ASSERT_TRUE(WriteBackupSchedule(chosen));
    const TBackupSchedule read = ReadBackupSchedule();
    EXPECT_EQ(read.State, TScheduleState::On);
    EXPECT_EQ(read.TimeOfDay, QTime(23, 30));
    EXPECT_EQ(read.Codes, chosen.Codes);
    EXPECT_EQ(read.Folder, chosen.Folder);
    EXPECT_EQ(read.Keep, 3);

    const QDate day(2026, 5, 1);
    // With the run at 23:30, a look at 23:00 comes before it, so the run is the same day. At 23:31
    // that time has passed, so the run moves to 23:30 on the next day.
    EXPECT_EQ(NextScheduledRun(read, QDateTime(day, QTime(23, 0))), QDateTime(day, QTime(23, 30)));
    EXPECT_EQ(NextScheduledRun(read, QDateTime(day, QTime(23, 31))),
              QDateTime(day.addDays(1), QTime(23, 30)));
}

TEST(BackupSchedule, PruningKeepsTheNewestOfEachAccountSet)
{
    TempHome dir;
    for (const char* name : {"A-260101-0200.cwz", "A-260102-0200.cwz", "A-260103-0200.cwz",
                             "A-260103.cwz", "A-1-260101-0200.cwz", "B-260101-0200.cwz"})
        Touch(dir.file(QString::fromLatin1(name)));
    // Only the three A-yyMMdd-HHmm files count as scheduled backups of A. With keep 1 the two
    // oldest go, so the call answers 2. A-260103.cwz has no time part, and the A-1 and B files do
    // not match A's pattern.
    EXPECT_EQ(PruneScheduledBackups(dir.path(), QStringLiteral("A"), 1), 2);
    EXPECT_EQ(Names(dir.path()), QStringList({"A-1-260101-0200.cwz", "A-260103-0200.cwz",
                                              "A-260103.cwz", "B-260101-0200.cwz"}))
        << "hand-made backups and other account sets stay";
    // The one scheduled A file left is within the keep of 1, so a second prune removes none.
    EXPECT_EQ(PruneScheduledBackups(dir.path(), QStringLiteral("A"), 1), 0);
}

TEST(BackupSchedule, APassBacksUpIdleSetsAndSkipsBusyOnes)
{
    BackupHome home;
    home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
    // R gets an extra argument of 1 and produces no line in this pass. The check for exactly two
    // lines relies on that.
    home.addAccountSet(QStringLiteral("R"), QStringLiteral("乙"), QStringLiteral("r"), 1);
    // An open client log row for Sample (Closed = 0) is what ClientLoginsInUse reports, so the
    // pass skips Sample as busy instead of backing it up.
    home.execute(
        QStringLiteral("QMXSMAccList"),
        QStringLiteral("insert into T_ClientLog(KeyID, DBName, Closed) values (1, 'Sample', 0)"));
    const QString folder = home.home().file(QStringLiteral("Auto"));
    // With no codes chosen, the pass picks up A and Sample on its own. Keep is 2.
    TBackupSchedule schedule {TScheduleState::On, QTime(2, 0), {}, folder, 2};
    QDir().mkpath(folder);
    // Two older scheduled files of A. With keep 2, the new container pushes out the oldest,
    // leaving the second one and the new one.
    Touch(folder + QStringLiteral("/A-250101-0200.cwz"));
    Touch(folder + QStringLiteral("/A-250102-0200.cwz"));

    const QStringList lines = RunScheduledBackups(
        home.link(), schedule, QDateTime(QDate(2026, 5, 1), QTime(2, 0)), ClientLoginsInUse());
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("自动备份 Sample: 跳过")).size() == 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("自动备份 A: 已备份到 ")).size(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(Names(folder), QStringList({"A-250102-0200.cwz", "A-260501-0200.cwz"}));
    // The new container must begin with a backup stamp, not just hold some bytes.
    EXPECT_TRUE(IsBackupStamp(ReadFileStamp(folder + QStringLiteral("/A-260501-0200.cwz"))));
}

TEST(BackupSchedule, CodesTheListLacksAreSaidNotPassedOver)
{
    BackupHome home;
    home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
    home.addAccountSet(QStringLiteral("R"), QStringLiteral("乙"), QStringLiteral("r"), 1);
    const QString folder = home.home().file(QStringLiteral("Auto"));
    // Codes match without regard to case, so "a" backs up A. GONE does not exist and R is
    // excluded. Each code gets a line of its own, in list order, rather than being dropped.
    const TBackupSchedule schedule {
        TScheduleState::On,
        QTime(2, 0),
        {QStringLiteral("a"), QStringLiteral("GONE"), QStringLiteral("R")},
        folder,
        2};
    const QStringList lines
        = RunScheduledBackups(home.link(), schedule, QDateTime(QDate(2026, 5, 1), QTime(2, 0)));
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("自动备份 A: 已备份到 ")));
    EXPECT_EQ(lines[1], QStringLiteral("自动备份 GONE: 跳过，账套不存在或在账套回收站内"));
    EXPECT_EQ(lines[2], QStringLiteral("自动备份 R: 跳过，账套不存在或在账套回收站内"));
    EXPECT_FALSE(IsBackedUpLine(lines[1]));
}

TEST(BackupSchedule, TheSchedulerRunsOnceWhenTheTimePasses)
{
    BackupHome home;
    const QString folder = home.home().file(QStringLiteral("Auto"));
    ASSERT_TRUE(WriteBackupSchedule(
        {TScheduleState::On, QTime(2, 0), {QStringLiteral("Sample")}, folder, 2}));
    QStringList log;
    bool serviceRuns = true;
    // The scheduler gets the link, a sink for log lines and a callback telling whether the service
    // still runs. The test flips serviceRuns later to reach the stopped case.
    TBackupScheduler scheduler(
        home.link(), [&](const QString& line) { log << line; }, [&] { return serviceRuns; });
    const QDate day(2026, 5, 1);
    // The first Check only records the clock. A pass starts when a later Check crosses 02:00, so
    // 01:59 and 01:59:30 both answer false and 02:00 answers true.
    EXPECT_FALSE(scheduler.Check(QDateTime(day, QTime(1, 59)))) << "the first look sets the clock";
    EXPECT_FALSE(scheduler.Check(QDateTime(day, QTime(1, 59, 30))));
    EXPECT_TRUE(scheduler.Check(QDateTime(day, QTime(2, 0))));
    // The pass runs on its own thread: the caller's loop has not even seen it end.
    EXPECT_TRUE(scheduler.PassRunning());
    // 02:01 crosses no run time and logs nothing. The next day's 02:00 does cross one, but the
    // first pass is still running, so that run is skipped with the single log line checked below.
    EXPECT_FALSE(scheduler.Check(QDateTime(day, QTime(2, 1))));
    EXPECT_FALSE(scheduler.Check(QDateTime(day.addDays(1), QTime(2, 0))));
    EXPECT_EQ(log, QStringList({"自动备份: 跳过，上一次自动备份尚未结束"}));
    log.clear();
    // Blocks until the background pass ends. Only after this does the log hold the pass's line and
    // the pass's record get checked.
    scheduler.WaitForPass();
    EXPECT_FALSE(scheduler.PassRunning());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("自动备份 Sample: 已备份到 ")))
        << log[0].toStdString();
    // The recorded pass keeps the scheduled time, not the time it finished, together with exactly
    // the lines it logged.
    EXPECT_EQ(ReadLastBackupPass().At, QDateTime(day, QTime(2, 0)));
    EXPECT_EQ(ReadLastBackupPass().Lines, log);
    EXPECT_TRUE(IsBackedUpLine(log[0]));

    serviceRuns = false;
    // The service is reported stopped, so a due run logs a skip line instead of starting. The
    // folder still holds only the container from the first pass.
    EXPECT_FALSE(scheduler.Check(QDateTime(day.addDays(2), QTime(3, 0))));
    EXPECT_EQ(log.last(), QStringLiteral("自动备份: 跳过，服务已停止"));
    EXPECT_EQ(Names(folder), QStringList({"Sample-260501-0200.cwz"}));
}
