#include "accounts/AccountTransfer.h"

#include "common/ConfigFiles.h"

#include <QDir>

#include <algorithm>

QString BackupFolder()
{
    const QString folder = QDir(GetExePath()).filePath(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

TProgressFn StepProgress(const TTransferProgressFn& progress, TTransferStep step)
{
    if (!progress)
        return {};
    return [progress, step, last = -1](qint64 done, qint64 total) mutable {
        if (total <= 0)
            return;
        const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
        if (percent != last)
            progress(step, last = percent);
    };
}
