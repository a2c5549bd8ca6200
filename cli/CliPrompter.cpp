#include "cli/CliPrompter.h"

TCliPrompter::TCliPrompter(QTextStream& err, TProgressLine& progress)
    : ConsolePrompter(ConsoleAnswers {}, &err),
      FProgress(progress)
{
}

void TCliPrompter::showInfo(const QString& text, const QString& caption)
{
    FProgress.End();
    ConsolePrompter::showInfo(text, caption);
}

void TCliPrompter::showError(const QString& text, const QString& caption)
{
    FProgress.End();
    ConsolePrompter::showError(text, caption);
}

void TCliPrompter::showWaiting(const QString& actionText, const QString&)
{
    if (!FProgress.Active())
        FProgress.Begin(actionText);
}

void TCliPrompter::setWaitingProgress(int percent)
{
    if (percent >= 0)
        FProgress.Show(percent);
}

void TCliPrompter::closeWaiting()
{
    FProgress.End();
}
