#pragma once
// The prompter of the command line: messages are lines on standard error, questions take the
// safe answer, a password comes from the environment or the terminal (AdminPassword.h), and the
// please-wait window becomes the progress line.
#include "cli/ProgressLine.h"
#include "common/ConsolePrompter.h"

class TCliPrompter : public ConsolePrompter {
public:
    TCliPrompter(QTextStream& err, TProgressLine& progress);

    void showInfo(const QString& text, const QString& caption) override;
    void showError(const QString& text, const QString& caption) override;
    bool inputPassword(const QString& caption, const QString& prompt, QString& value) override;
    void showWaiting(const QString& actionText, const QString& tailText) override;
    void setWaitingProgress(int percent) override;
    void closeWaiting() override;

private:
    QTextStream& FErr;
    TProgressLine& FProgress;
};
