/*
 * Reads and writes the automatic-backup schedule and the last pass's report in the server INI
 * file, and runs one pass. RunScheduledBackups lists the live account sets the schedule names,
 * backs each up through BackUpOne into its dated file, and prunes older automatic files of that
 * set. Each set yields one log line, and codes the list lacks yield lines too. The report lines
 * are stored as one INI value joined by tabs, which WriteLastBackupPass keeps out of the lines
 * themselves.
 */
#include "accounts/BackupSchedule.h"

#include "accounts/AccountBackup.h"
#include "common/ConfigFiles.h"
#include "database/LinkDM.h"
#include "dataaccess/SqlQuote.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString TimeFormat = QStringLiteral("HH:mm");
const QString StampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString BackedUpMark = QStringLiteral(": 已备份到 ");
// Between the lines of a report in one INI value: no account set's line holds one.
const QChar ReportSeparator = QLatin1Char('\t');

// Every key is trimmed, so stray spaces in the INI file do not spoil a value.
QString ReadKey(const IniKey& key)
{
    return ReadServerIniValue(key).trimmed();
}

struct TChosenSet {
    QString Code;
    QString Name;
};

QList<TChosenSet> ChosenAccountSets(TLinkData& link, const QStringList& codes)
{
    const dataaccess::RowSet rows = link.AccListDB().query(
        QStringLiteral("select DBName, AccName from AccList where DelFlag=0"));
    QList<TChosenSet> chosen;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString code = rows.fieldText(i, QStringLiteral("DBName"));
        // An empty code list picks every live set; otherwise codes match regardless of letter
        // case.
        if (codes.isEmpty() || codes.contains(code, Qt::CaseInsensitive))
            chosen.append({code, rows.fieldText(i, QStringLiteral("AccName"))});
    }
    return chosen;
}

QString BackUpOne(TLinkData& link, const TChosenSet& set, const QString& folder, int keep,
                  const QDateTime& at, const HasClientsFn& hasClients)
{
    // Every outcome, including exceptions, becomes one line starting with this lead, so a failure
    // of one set never stops the pass.
    const QString lead = QStringLiteral("自动备份 ") + set.Code + QStringLiteral(": ");
    try {
        // The busy check comes before anything is written, so a set in use gets no file and no
        // pruning.
        if (hasClients && hasClients(link, set.Code))
            return lead + QStringLiteral("跳过，有客户端正在使用该账套");
        const QString path = QDir(folder).filePath(ScheduledFileName(set.Code, at));
        const TTransferResult result = BackupAccountSet(link, set.Code, set.Name, path);
        if (!result)
            return lead
                   + (result.Message.isEmpty() ? QStringLiteral("联接数据库错误。")
                                               : result.Message);
        // Pruning runs only after a successful backup, so a failed pass never removes older good
        // files.
        const int pruned = PruneScheduledBackups(folder, set.Code, keep);
        return lead + QStringLiteral("已备份到 ") + QDir::toNativeSeparators(path)
               + (pruned > 0 ? QStringLiteral("，删除旧备份 %1 个").arg(pruned) : QString());
    } catch (const std::exception& e) {
        return lead + QString::fromStdString(e.what());
    }
}

}  // namespace

TBackupSchedule ReadBackupSchedule()
{
    TBackupSchedule schedule;
    // Only the exact value "1" turns the schedule on; anything else leaves it Off.
    if (ReadKey(IniKeys::ScheduleEnabled) == QLatin1String("1"))
        schedule.State = TScheduleState::On;
    // An unreadable time keeps the default 02:00.
    if (const QTime time = QTime::fromString(ReadKey(IniKeys::ScheduleTime), TimeFormat);
        time.isValid())
        schedule.TimeOfDay = time;
    // Example: "001, ,002" gives the codes 001 and 002, blank entries dropped.
    for (const QString& code : ReadKey(IniKeys::ScheduleAccountSets).split(QLatin1Char(',')))
        if (!code.trimmed().isEmpty())
            schedule.Codes << code.trimmed();
    schedule.Folder = ReadKey(IniKeys::ScheduleFolder);
    bool ok = false;
    // Keep must parse as a positive integer; otherwise the default 7 stays.
    if (const int keep = ReadKey(IniKeys::ScheduleKeep).toInt(&ok); ok && keep > 0)
        schedule.Keep = keep;
    return schedule;
}

bool WriteBackupSchedule(const TBackupSchedule& schedule)
{
    // Writes stop at the first failure, leaving the later keys as they were; the result is false
    // then.
    return WriteServerIniValue(IniKeys::ScheduleEnabled, schedule.State == TScheduleState::On
                                                             ? QStringLiteral("1")
                                                             : QStringLiteral("0"))
           && WriteServerIniValue(IniKeys::ScheduleTime, schedule.TimeOfDay.toString(TimeFormat))
           && WriteServerIniValue(IniKeys::ScheduleAccountSets,
                                  schedule.Codes.join(QLatin1Char(',')))
           && WriteServerIniValue(IniKeys::ScheduleFolder, schedule.Folder)
           && WriteServerIniValue(IniKeys::ScheduleKeep, QString::number(schedule.Keep));
}

TBackupPassReport ReadLastBackupPass()
{
    TBackupPassReport report;
    report.At = QDateTime::fromString(ReadKey(IniKeys::LastRun), StampFormat);
    // Without a valid stamp there was no pass, so the report lines are not read.
    if (report.At.isValid())
        report.Lines = ReadKey(IniKeys::LastRunReport).split(ReportSeparator, Qt::SkipEmptyParts);
    return report;
}

bool WriteLastBackupPass(const TBackupPassReport& report)
{
    QStringList lines;
    // Tabs and line breaks inside a line become spaces, so reading back splits on exactly the
    // lines written.
    for (const QString& line : report.Lines)
        lines << QString(line)
                     .replace(ReportSeparator, QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                     .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return WriteServerIniValue(IniKeys::LastRun, report.At.toString(StampFormat))
           && WriteServerIniValue(IniKeys::LastRunReport, lines.join(ReportSeparator));
}

bool IsBackedUpLine(const QString& line)
{
    return line.contains(BackedUpMark);
}

bool PassFellShort(const TBackupPassReport& report)
{
    // A pass with no lines counts as falling short, as does any line without the backed-up mark.
    return report.Lines.isEmpty()
           || !std::all_of(report.Lines.cbegin(), report.Lines.cend(), IsBackedUpLine);
}

QString LastPassSummary(const TBackupPassReport& report)
{
    if (!report.At.isValid())
        return QStringLiteral("尚未进行过自动备份");
    const QString at = report.At.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (report.Lines.isEmpty())
        return QStringLiteral("上次自动备份：%1，没有要备份的账套").arg(at);
    return QStringLiteral("上次自动备份：%1，%2")
        .arg(at, PassFellShort(report) ? QStringLiteral("未全部完成") : QStringLiteral("全部完成"));
}

QDateTime NextScheduledRun(const TBackupSchedule& schedule, const QDateTime& from)
{
    QDateTime run(from.date(), schedule.TimeOfDay);
    // Example: time 02:00 from 03:00 gives 02:00 the next day; from 01:30 it gives 02:00 the same
    // day, and from exactly 02:00 it gives from itself.
    if (run < from)
        run = run.addDays(1);
    return run;
}

QString ScheduledFileName(const QString& code, const QDateTime& at)
{
    return code + at.toString(QStringLiteral("-yyMMdd-HHmm")) + QStringLiteral(".cwz");
}

int PruneScheduledBackups(const QString& folder, const QString& code, int keep)
{
    // The code is escaped so its characters match literally, and only names of the scheduled form
    // match, so other files of the folder are never pruned.
    const QRegularExpression automatic(QStringLiteral("^") + QRegularExpression::escape(code)
                                       + QStringLiteral("-\\d{6}-\\d{4}\\.cwz$"));
    QStringList names;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.cwz")}, QDir::Files))
        if (automatic.match(name).hasMatch())
            names << name;
    names.sort();  // the stamp in the name sorts by time
    int removed = 0;
    // Example: nine matching files with keep 7 remove the first two; the count includes only files
    // actually deleted.
    for (qsizetype i = 0; i + keep < names.size(); ++i)
        removed += QFile::remove(QDir(folder).filePath(names[i])) ? 1 : 0;
    return removed;
}

QStringList RunScheduledBackups(TLinkData& link, const TBackupSchedule& schedule,
                                const QDateTime& at, const HasClientsFn& hasClients)
{
    // An empty folder setting means the program's own Backup folder.
    const QString folder = schedule.Folder.isEmpty() ? BackupFolder() : schedule.Folder;
    QDir().mkpath(folder);
    QStringList lines;
    QList<TChosenSet> chosen;
    try {
        chosen = ChosenAccountSets(link, schedule.Codes);
    } catch (const std::exception& e) {
        // When the list cannot be read, the pass reports a single line and backs nothing up.
        return {QStringLiteral("自动备份: ") + QString::fromStdString(e.what())};
    }
    for (const TChosenSet& set : chosen)
        lines << BackUpOne(link, set, folder, schedule.Keep, at, hasClients);
    // A code the schedule names but the list lacks is said, not passed over in silence.
    for (const QString& code : schedule.Codes) {
        const bool found
            = std::any_of(chosen.cbegin(), chosen.cend(), [&code](const TChosenSet& set) {
                  // The same case-insensitive match as ChosenAccountSets, so a code is reported
                  // missing only when that selection also skipped it.
                  return set.Code.compare(code, Qt::CaseInsensitive) == 0;
              });
        if (!found)
            lines << QStringLiteral("自动备份 ") + code
                         + QStringLiteral(": 跳过，账套不存在或在账套回收站内");
    }
    return lines;
}
