/*
 * Adapts ConsolePrompter to the command line. Each message and password prompt first ends the
 * shared TProgressLine so text does not land on it, the password comes through ReadAdminPassword,
 * and the please-wait calls drive that same progress line.
 */
#include "cli/CliPrompter.h"

#include "cli/AdminPassword.h"

TCliPrompter::TCliPrompter(QTextStream& err, TProgressLine& progress)
    : ConsolePrompter(ConsoleAnswers {}, &err),
      FErr(err),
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

bool TCliPrompter::inputPassword(const QString&, const QString& prompt, QString& value)
{
    FProgress.End();
    const std::optional<QString> typed = ReadAdminPassword(prompt, FErr);
    value = typed.value_or(QString());
    // With no password source, the value is set to empty, a hint naming the variable is written,
    // and false is answered.
    if (!typed) {
        FErr << QStringLiteral("没有管理员口令：请设置环境变量 ")
             << QLatin1String(AdminPasswordVariable) << QStringLiteral("，或在终端上运行本命令。")
             << '\n';
        FErr.flush();
    }
    return typed.has_value();
}

void TCliPrompter::showWaiting(const QString& actionText, const QString&)
{
    // Begins only when no line is active, so a repeated showWaiting keeps the current line.
    if (!FProgress.Active())
        FProgress.Begin(actionText);
}

void TCliPrompter::setWaitingProgress(int percent)
{
    // A negative percent is ignored.
    if (percent >= 0)
        FProgress.Show(percent);
}

void TCliPrompter::closeWaiting()
{
    FProgress.End();
}
