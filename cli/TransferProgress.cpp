/*
 * Turns the callbacks of a backup or restore into terminal progress lines, with a Chinese title
 * for each step.
 */
#include "cli/TransferProgress.h"

#include "cli/ProgressLine.h"

namespace {

QString StepText(TTransferStep step)
{
    switch (step) {
    case TTransferStep::Backup:
        return QStringLiteral("备份数据库");
    case TTransferStep::Pack:
        return QStringLiteral("压缩备份文件");
    case TTransferStep::Verify:
        return QStringLiteral("校验备份文件");
    case TTransferStep::Unpack:
        return QStringLiteral("解压备份文件");
    case TTransferStep::Restore:
        return QStringLiteral("恢复数据库");
    }
    return {};
}

}  // namespace

TTransferProgressFn TerminalTransferProgress(TProgressLine& line)
{
    // The lambda keeps the last step it saw. A new line begins whenever the step changes, for
    // example from Backup to Pack. The lambda holds line by reference, so line must outlive it.
    return [&line, current = -1](TTransferStep step, int percent) mutable {
        if (int(step) != current) {
            current = int(step);
            line.Begin(StepText(step));
        }
        line.Show(percent);
    };
}
