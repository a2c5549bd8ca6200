// Backups and restores side by side: each works on a temporary file of its own, removes it
// when done, and a container takes its name only once it has been read back.
#include "BackupHome.h"

#include "accounts/AccountBackup.h"
#include "accounts/AccountRestore.h"
#include "accounts/BackupSchedule.h"
#include "common/ConsolePrompter.h"
#include "common/Prompter.h"
#include "database/LinkDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Account sets A (marker "one") and B (marker "two") listed beside the sample.
class SideBySide : public ::testing::Test {
protected:
    // The two sets carry different markers, so a restore shows whose data it brought back.
    void SetUp() override
    {
        home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
        home.addAccountSet(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("two"));
    }

    // Containers go to the home's backup folder. Tests compare that folder's listing to catch
    // stray partial files.
    QString container(const QString& name) const
    {
        return QDir(home.backupFolder()).filePath(name);
    }

    // Lists the temporary transfer files in Temp by their shared prefix, hidden ones included. An
    // empty list means no operation's file outlived it.
    QStringList transferFiles() const
    {
        return QDir(home.home().file(QStringLiteral("Temp")))
            .entryList({QStringLiteral("#rk$cw&backup*")}, QDir::Files | QDir::Hidden);
    }

    // Restores the container under a new code and answers the marker it brings.
    QString restoredMarker(const QString& path, const QString& underCode)
    {
        // Each failing step answers a readable placeholder instead of asserting, so the caller's
        // EXPECT_EQ shows which step went wrong. A failed restore answers its own message.
        TRestoreSource source;
        if (!PrepareRestoreSource(path, source))
            return QStringLiteral("(not prepared)");
        TBackupNames names;
        if (!ReadBackupNames(home.link(), source.BackupFile, names))
            return QStringLiteral("(no names)");
        const TTransferResult restored
            = RestoreAccountSet(home.link(), source.BackupFile, names, underCode);
        if (!restored)
            return restored.Message;
        // The restore goes under a new code and leaves the source set as it is, so this marker is
        // the one the container carried.
        return home.marker(underCode);
    }

    BackupHome home;
};

// A link of its own on another thread, its messages kept off the shared prompter.
template <typename Work> std::thread OnOwnLink(TLinkData& from, Work work)
{
    // from is captured by reference and work by copy. The caller must join the thread while the
    // source link still exists.
    return std::thread([&from, work] {
        QString shown;
        QTextStream stream(&shown);
        ConsolePrompter silent({}, &stream);
        // The scope lasts for the whole thread body, so everything the work prints lands in the
        // local string.
        ThreadPrompterScope scope(silent);
        // A second TLinkData on the same backend and data folder, connected to the account list
        // database. If connecting fails, the thread returns and work never runs.
        TLinkData link(from.backend(), from.engineDataDir());
        if (!link.ConnectAccListDB(from.ServerName(), AccListDBName, from.SAPassword(), false))
            return;
        work(link);
    });
}

}  // namespace

TEST_F(SideBySide, ABackupDuringARestoreLeavesTheRestoreItsOwnFile)
{
    const QString a = container(QStringLiteral("A.cwz"));
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), a));
    // The marker changes after the backup, so the restore must bring back "one". If B's backup had
    // reused the restore's unpacked file, B's data would come back instead.
    home.setMarker(QStringLiteral("A"), QStringLiteral("current"));

    // The restore has unpacked and read its backup and waits on the operator's questions.
    TRestoreSource source;
    ASSERT_TRUE(PrepareRestoreSource(a, source));
    TBackupNames names;
    ASSERT_TRUE(ReadBackupNames(home.link(), source.BackupFile, names));
    // Meanwhile another account set is backed up.
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("B"), QStringLiteral("乙"),
                                 container(QStringLiteral("B.cwz"))));

    const TTransferResult restored
        = RestoreAccountSet(home.link(), source.BackupFile, names, QStringLiteral("A"));
    ASSERT_TRUE(restored) << restored.Message.toStdString();
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
}

TEST_F(SideBySide, TwoBackupsAndAScheduledPassAtOnceEachKeepTheirOwnSet)
{
    const QString autoFolder = home.home().file(QStringLiteral("Auto"));
    QDir().mkpath(autoFolder);
    const TBackupSchedule schedule {
        TScheduleState::On, QTime(2, 0), {QStringLiteral("A"), QStringLiteral("B")}, autoFolder, 7};
    const QDateTime at(QDate(2026, 5, 1), QTime(2, 0));
    // Each trial uses a different day, so the scheduled names never collide, and the races get
    // three chances to show.
    constexpr int Trials = 3;
    for (int trial = 0; trial < Trials; ++trial) {
        const QString a = container(QStringLiteral("A%1.cwz").arg(trial));
        const QString b = container(QStringLiteral("B%1.cwz").arg(trial));
        TTransferResult backedUpA, backedUpB;
        QStringList lines;
        // All three operations run at once on separate links, so A and B are each backed up twice
        // in a trial: once by hand and once by the pass.
        std::thread first = OnOwnLink(home.link(), [&](TLinkData& link) {
            backedUpA = BackupAccountSet(link, QStringLiteral("A"), QStringLiteral("甲"), a);
        });
        std::thread second = OnOwnLink(home.link(), [&](TLinkData& link) {
            backedUpB = BackupAccountSet(link, QStringLiteral("B"), QStringLiteral("乙"), b);
        });
        std::thread pass = OnOwnLink(home.link(), [&](TLinkData& link) {
            lines = RunScheduledBackups(link, schedule, at.addDays(trial));
        });
        first.join();
        second.join();
        pass.join();
        ASSERT_TRUE(backedUpA) << backedUpA.Message.toStdString();
        ASSERT_TRUE(backedUpB) << backedUpB.Message.toStdString();
        ASSERT_EQ(lines.filter(QStringLiteral("已备份到")).size(), 2)
            << lines.join('\n').toStdString();

        // The suffix follows the pass's run time, so 02:00 becomes -0200 after the day's yyMMdd.
        const QString day = at.addDays(trial).toString(QStringLiteral("yyMMdd-HHmm"));
        // Each of the four containers must carry its own set's marker, which shows no operation
        // wrote into another's temporary file.
        EXPECT_EQ(restoredMarker(a, QStringLiteral("RA")), QStringLiteral("one")) << trial;
        EXPECT_EQ(restoredMarker(b, QStringLiteral("RB")), QStringLiteral("two")) << trial;
        EXPECT_EQ(restoredMarker(autoFolder + QStringLiteral("/A-") + day + QStringLiteral(".cwz"),
                                 QStringLiteral("SA")),
                  QStringLiteral("one"))
            << trial;
        EXPECT_EQ(restoredMarker(autoFolder + QStringLiteral("/B-") + day + QStringLiteral(".cwz"),
                                 QStringLiteral("SB")),
                  QStringLiteral("two"))
            << trial;
    }
    EXPECT_EQ(transferFiles(), QStringList());
}

TEST_F(SideBySide, NoTemporaryFileOutlivesItsOperation)
{
    const QString a = container(QStringLiteral("A.cwz"));
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), a));
    EXPECT_EQ(transferFiles(), QStringList()) << "after a backup";

    // A code that does not exist is refused. The following check shows the refusal leaves no
    // temporary file either.
    EXPECT_FALSE(BackupAccountSet(home.link(), QStringLiteral("None"), {},
                                  container(QStringLiteral("None.cwz"))));
    EXPECT_EQ(transferFiles(), QStringList()) << "after a refused backup";

    {
        TRestoreSource source;
        ASSERT_TRUE(PrepareRestoreSource(a, source));
        EXPECT_EQ(transferFiles().size(), 1) << "the unpacked backup while the restore runs";
        TBackupNames names;
        ASSERT_TRUE(ReadBackupNames(home.link(), source.BackupFile, names));
        ASSERT_TRUE(RestoreAccountSet(home.link(), source.BackupFile, names, QStringLiteral("A")));
    }
    EXPECT_EQ(transferFiles(), QStringList()) << "after a restore";
    // Only A.cwz remains: the refused None.cwz was never created, and the restore left nothing
    // beside it.
    EXPECT_EQ(QDir(home.backupFolder()).entryList(QDir::Files), QStringList({"A.cwz"}));
}

TEST_F(SideBySide, WhatKilledOperationsLeftIsSwept)
{
    const QString temp = home.home().file(QStringLiteral("Temp")) + QLatin1Char('/');
    const auto touch = [](const QString& path, const QDateTime& changed) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("raw copy of an account set");
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTime();
    // Per the expectation below, no running process has this id, so the sweep removes the file
    // even though it was just written.
    const QString dead = temp + QStringLiteral("#rk$cw&backup-999999999-0123abcd.tmp");
    // This test's own process id, so the file is kept even though it is two days old.
    const QString running = temp + QStringLiteral("#rk$cw&backup-%1-0123abcd.tmp").arg(::getpid());
    // Names without a process id are judged by age alone: two hours unchanged is swept, and the
    // fresh one at recentFixed stays.
    const QString oldFixed = temp + QStringLiteral("#rk$cw&backup.tmp");
    const QString recentFixed = temp + QStringLiteral("#rk$cw&backup1.tmp");
    // The prefix matches but the name is not a .tmp file, so it stays even when old.
    const QString other = temp + QStringLiteral("#rk$cw&backup-notes.txt");
    touch(dead, now);
    touch(running, now.addDays(-2));
    touch(oldFixed, now.addSecs(-2 * 3600));
    touch(recentFixed, now);
    touch(other, now.addDays(-2));

    // This backup is what runs the sweep.
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"),
                                 container(QStringLiteral("A.cwz"))));
    EXPECT_FALSE(QFileInfo::exists(dead)) << "its process is gone";
    EXPECT_TRUE(QFileInfo::exists(running)) << "a running process still uses it";
    EXPECT_FALSE(QFileInfo::exists(oldFixed)) << "the fixed name, unchanged for an hour";
    EXPECT_TRUE(QFileInfo::exists(recentFixed));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(SideBySide, ABackupKilledWhileReadingItBackLeavesTheOlderFile)
{
    const QString a = container(QStringLiteral("A.cwz"));
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), a));
    QFile before(a);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray older = before.readAll();
    before.close();
    home.setMarker(QStringLiteral("A"), QStringLiteral("changed"));

    // EXPECT_EXIT runs the block in a child process. The progress callback kills it with SIGKILL
    // once the Verify step begins, after the new container is written but before it is read back.
    // std::exit(0) is reached only if Verify never comes, which fails the KilledBySignal check.
    EXPECT_EXIT(
        {
            BackupAccountSet(home.link(), QStringLiteral("A"), {}, a, [](TTransferStep step, int) {
                if (step == TTransferStep::Verify)
                    std::raise(SIGKILL);
            });
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    QFile after(a);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The killed child's partial file never took the name, so the target keeps the older bytes.
    EXPECT_TRUE(after.readAll() == older) << "a container not yet read back takes no name";
    after.close();

    // The next backup sweeps the partial file the killed one left.
    ASSERT_TRUE(BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), a));
    // Only A.cwz is left, so this backup removed the partial file. Its restore gives "changed",
    // the marker at the time of this backup.
    EXPECT_EQ(QDir(home.backupFolder()).entryList(QDir::Files), QStringList({"A.cwz"}));
    EXPECT_EQ(restoredMarker(a, QStringLiteral("RA")), QStringLiteral("changed"));
}
