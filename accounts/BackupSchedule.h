#pragma once
// Automatic backups: a schedule in the server INI file (section "AutoBackup") and one pass
// that backs up the chosen account sets, verified, skipping those with clients logged in,
// and keeps only the newest files of each.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

class TLinkData;

enum class TScheduleState { Off, On };

struct TBackupSchedule {
    TScheduleState State = TScheduleState::Off;
    QTime TimeOfDay = QTime(2, 0);
    QStringList Codes;  // empty: every listed account set
    QString Folder;     // empty: the program's "Backup" folder
    int Keep = 7;       // files kept per account set
};

// Keys Enabled (0/1), Time (HH:mm), AccountSets (codes separated by ",", empty for all),
// Folder, Keep; a missing or malformed key takes the default.
TBackupSchedule ReadBackupSchedule();
bool WriteBackupSchedule(const TBackupSchedule& schedule);

// What the last pass reported, skipped passes included: one line per account set, as logged.
// At is invalid before the first.
struct TBackupPassReport {
    QDateTime At;
    QStringList Lines;
};
// Kept in the same section (keys LastRun and LastRunReport), so a restart still shows it.
TBackupPassReport ReadLastBackupPass();
bool WriteLastBackupPass(const TBackupPassReport& report);
// Whether a logged line tells of an account set backed up.
bool IsBackedUpLine(const QString& line);
// Whether the pass left an account set not backed up (or found none to back up).
bool PassFellShort(const TBackupPassReport& report);
// One line for a status bar or a menu: "上次自动备份：2026-05-01 02:00，..." or that there was
// none.
QString LastPassSummary(const TBackupPassReport& report);

// The first run at or after `from` (the schedule's time of day, today or tomorrow).
QDateTime NextScheduledRun(const TBackupSchedule& schedule, const QDateTime& from);

// The file an automatic backup of code writes at `at`: CODE-yymmdd-HHmm.cwz.
QString ScheduledFileName(const QString& code, const QDateTime& at);

// Removes the oldest automatic backups of code in folder beyond keep; answers how many went.
int PruneScheduledBackups(const QString& folder, const QString& code, int keep);

// Whether clients are logged in to the account set of this code, asked on the pass's own
// connection: their work would be cut by a backup they did not ask for. Given by whoever wires
// the client service, whose log it reads.
using HasClientsFn = std::function<bool(TLinkData& link, const QString& code)>;

// One pass at `at`: one line per account set ("自动备份 CODE: ..."), for the log. Without
// hasClients no set counts as busy.
QStringList RunScheduledBackups(TLinkData& link, const TBackupSchedule& schedule,
                                const QDateTime& at, const HasClientsFn& hasClients = {});
