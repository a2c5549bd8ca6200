/*
 * Finds the folder and the temporary file that backups and restores use, and turns byte counts
 * into step percents. ReserveTransferFile first sweeps files that earlier or killed operations
 * left in "Temp", then creates a file of its own.
 */
#include "accounts/AccountTransfer.h"

#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString BackupFolder()
{
    const QString folder = QDir(GetExePath()).filePath(QStringLiteral("Backup"));
    // Created on every call, so callers can write into the returned folder straight away.
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

namespace {

// Files of the one fixed name older versions used (and its numbered variants) hold a raw copy of
// an account set; none is in use once it has not changed for an hour.
void SweepFixedNameLeftovers(const QString& tempDir)
{
    const QRegularExpression fixed(QStringLiteral("^#rk\\$cw&backup\\d*\\.tmp$"));
    // Files untouched for an hour are taken as abandoned; younger ones may belong to a running
    // operation and stay.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QDir dir(tempDir);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (fixed.match(file.fileName()).hasMatch() && file.lastModified() < hourAgo)
            QFile::remove(file.absoluteFilePath());
    }
}

}  // namespace

TOwnFile ReserveTransferFile(QString* error)
{
    const QString tempDir = GetProgramDir(QStringLiteral("Temp"));
    const QString base = QFileInfo(BackupTempName).completeBaseName();
    const QString ext = QLatin1Char('.') + QFileInfo(BackupTempName).suffix();
    // Without a Temp folder there is nothing to sweep, but creation is still attempted and reports
    // through error.
    if (!tempDir.isEmpty()) {
        SweepAbandonedOwnFiles(tempDir, base, ext);
        SweepFixedNameLeftovers(tempDir);
    }
    return TOwnFile::Create(tempDir, base, ext, error);
}

TProgressFn StepProgress(const TTransferProgressFn& progress, TTransferStep step)
{
    if (!progress)
        return {};
    // last starts at -1 so the first percent, even 0, is reported; later calls report only
    // changes.
    return [progress, step, last = -1](qint64 done, qint64 total) mutable {
        if (total <= 0)
            return;
        // Example: 512 of 1024 bytes gives 50; done beyond total is clamped to 100. A total of
        // zero or less was already skipped.
        const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
        if (percent != last)
            progress(step, last = percent);
    };
}
