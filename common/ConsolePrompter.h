#pragma once
// The prompter of the headless mode: every message is one line on standard error, and every
// question takes a safe answer at once. It never waits for input.
#include <QTextStream>
#include <deque>
#include <optional>

#include "common/Prompter.h"

struct ConsoleAnswers {
    Answer yesNo = Answer::No;
    Answer yesNoCancel = Answer::Cancel;
    std::optional<QString> text;      // for every text question; none means cancel
    std::optional<QString> password;  // for every password question; none means cancel
    std::optional<QString> openFile;
    std::optional<QString> saveFile;
};

class ConsolePrompter : public Prompter {
public:
    // out is not owned; null means standard error.
    explicit ConsolePrompter(ConsoleAnswers answers = {}, QTextStream* out = nullptr);

    // Answers for the next questions only, taken in order before the standing answers.
    void queueAnswer(Answer answer);
    void queueText(const QString& text);

    void showInfo(const QString& text, const QString& caption) override;
    void showError(const QString& text, const QString& caption) override;
    Answer askYesNo(const QString& text, const QString& caption) override;
    Answer askYesNoCancel(const QString& text, const QString& caption) override;
    QString inputText(const QString& caption, const QString& prompt, const QString& defaultText,
                      int maxLength, EmptyAnswer allowEmpty) override;
    bool inputPassword(const QString& caption, const QString& prompt, QString& value) override;
    void showWaiting(const QString& actionText, const QString& tailText) override;
    void setWaitingProgress(int percent) override;
    void closeWaiting() override;
    void viewSQL(const QString& text, const QString& caption, int fontSize) override;
    QString chooseOpenFile(const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& dir, const QString& filter,
                           const QString& suggestedName) override;
    QString chooseFolder(const QString& caption, const QString& dir) override;

private:
    void writeLine(const QString& caption, const QString& text);
    Answer nextAnswer(Answer standing, std::initializer_list<Answer> allowed);
    std::optional<QString> nextText(const std::optional<QString>& standing);

    ConsoleAnswers answers;
    std::deque<Answer> queuedAnswers;
    std::deque<QString> queuedTexts;
    QTextStream standardError;
    QTextStream* out;
    QString waitingText;
};
