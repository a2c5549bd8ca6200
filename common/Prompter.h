#pragma once
// Every message box and dialog goes through the installed prompter, so the window,
// the headless mode and the tests share the callers' code.
#include <QString>

enum class Answer { Ok, Yes, No, Cancel };
enum class EmptyAnswer { Refused, Allowed };

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual void showInfo(const QString& text, const QString& caption) = 0;
    virtual void showError(const QString& text, const QString& caption) = 0;
    virtual Answer askYesNo(const QString& text, const QString& caption) = 0;
    virtual Answer askYesNoCancel(const QString& text, const QString& caption) = 0;

    // The empty text when the operator cancels.
    virtual QString inputText(const QString& caption, const QString& prompt,
                              const QString& defaultText, int maxLength, EmptyAnswer allowEmpty)
        = 0;
    // False and the empty text when the operator cancels.
    virtual bool inputPassword(const QString& caption, const QString& prompt, QString& value) = 0;

    virtual void showWaiting(const QString& actionText, const QString& tailText) = 0;
    virtual void setWaitingProgress(int percent) = 0;  // 0..100; -1 hides the bar
    virtual void closeWaiting() = 0;

    virtual void viewSQL(const QString& text, const QString& caption, int fontSize) = 0;

    // The chosen path, or the empty text when cancelled.
    virtual QString chooseOpenFile(const QString& caption, const QString& dir,
                                   const QString& filter)
        = 0;
    virtual QString chooseSaveFile(const QString& caption, const QString& dir,
                                   const QString& filter, const QString& suggestedName)
        = 0;
    // An existing folder, or the empty text when cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& dir) = 0;
};

// The prompter in force; the Qt one unless a caller installed another.
Prompter& CurrentPrompter();
// Installs a prompter (not owned) and returns the previous one.
Prompter* InstallPrompter(Prompter* prompter);

// A prompter for the calling thread alone, in force before the installed one while it
// lives: work on a background thread must never open a window.
class ThreadPrompterScope {
public:
    explicit ThreadPrompterScope(Prompter& prompter);
    ~ThreadPrompterScope();
    ThreadPrompterScope(const ThreadPrompterScope&) = delete;
    ThreadPrompterScope& operator=(const ThreadPrompterScope&) = delete;

private:
    Prompter* previous_;
};

// The shared helpers: text first, then caption.
void ShowInfo(const QString& text, const QString& caption = QStringLiteral("提示"));
void ShowError(const QString& text, const QString& caption = QStringLiteral("错误"));
Answer AskYesNo(const QString& text, const QString& caption = QStringLiteral("询问"));
Answer AskYesNoCancel(const QString& text, const QString& caption = QStringLiteral("询问"));
QString InputText(const QString& caption, const QString& prompt, const QString& defaultText,
                  int maxLength, EmptyAnswer allowEmpty);
bool InputPassword(const QString& caption, const QString& prompt, QString& value);
void ShowWaiting(const QString& actionText,
                 const QString& tailText = QStringLiteral("请稍候......"));
// Where the work can tell how far it is: 0..100 shows a bar in the please-wait window.
void SetWaitingProgress(int percent);
void CloseWaiting();
void ViewSQL(const QString& text, const QString& caption, int fontSize);
// File choosers: the chosen path, or the empty text when cancelled.
QString ChooseOpenFile(const QString& caption, const QString& dir, const QString& filter);
QString ChooseSaveFile(const QString& caption, const QString& dir, const QString& filter,
                       const QString& suggestedName);
QString ChooseFolder(const QString& caption, const QString& dir);
