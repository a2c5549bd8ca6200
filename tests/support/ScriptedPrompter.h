#pragma once
// The prompter of the tests: records every call and answers from a queue. When the queue runs
// dry it gives the safe answer (No, Cancel, empty, false) and remembers that it had to.
#include <QList>
#include <deque>

#include "common/Prompter.h"

enum class PromptKind {
    Info,
    Error,
    YesNo,
    YesNoCancel,
    InputText,
    InputPassword,
    Waiting,
    WaitingProgress,
    CloseWaiting,
    ViewSQL,
    OpenFile,
    SaveFile,
    Folder
};

struct PromptCall {
    PromptKind kind;
    QString text;  // the message, the prompt, the waiting text, the script
    QString caption;
    QString detail;  // the default text, the start folder, or the progress value
};

class ScriptedPrompter : public Prompter {
public:
    void queue(Answer answer);                // for the next question
    void queueText(const QString& text);      // the next input text, chosen file or folder
    void queuePassword(const QString& text);  // the next password, confirmed
    void queueCancel();                       // the next input or chooser is cancelled

    const QList<PromptCall>& calls() const { return recorded; }
    QList<PromptCall> callsOf(PromptKind kind) const;
    QStringList texts() const;
    QStringList captions() const;
    // True once any call found the queue empty.
    bool ranDry() const { return wentDry; }
    int pendingAnswers() const { return int(answers.size()); }
    bool waitingShown() const { return waiting; }
    void clear();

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
    struct Scripted {
        Answer answer;
        QString text;
    };
    Scripted take(Answer safe);
    void record(PromptKind kind, const QString& text, const QString& caption,
                const QString& detail = {});

    std::deque<Scripted> answers;
    QList<PromptCall> recorded;
    bool wentDry = false;
    bool waiting = false;
};
