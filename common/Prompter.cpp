/*
 * Routes every free prompt function to one prompter. The order is the thread's own prompter set by
 * ThreadPrompterScope, then the one passed to InstallPrompter, then a console prompter on standard
 * error. installedPrompter is shared by all threads, while threadPrompter is per thread, so a
 * scope affects only the thread that made it. Scopes nest by restoring the pointer they found, so
 * they must end in reverse order of creation.
 */
#include "common/Prompter.h"

#include "common/ConsolePrompter.h"

namespace {

Prompter* installedPrompter = nullptr;
// Per thread: a worker can answer its own questions without touching the installed prompter.
thread_local Prompter* threadPrompter = nullptr;

// Until the program installs the window prompter, messages go to stderr.
Prompter& defaultPrompter()
{
    // Made on first use, with default standing answers: No, Cancel, and none for the texts.
    static ConsolePrompter console;
    return console;
}

}  // namespace

Prompter& CurrentPrompter()
{
    if (threadPrompter)
        return *threadPrompter;
    return installedPrompter ? *installedPrompter : defaultPrompter();
}

// The pointer in place before is saved, so the destructor restores it rather than clearing it.
ThreadPrompterScope::ThreadPrompterScope(Prompter& prompter) : previous_(threadPrompter)
{
    threadPrompter = &prompter;
}

ThreadPrompterScope::~ThreadPrompterScope()
{
    threadPrompter = previous_;
}

// The previous prompter is returned so the caller can put it back. Passing null falls back to the
// console prompter, and the pointer is stored without taking ownership.
Prompter* InstallPrompter(Prompter* prompter)
{
    Prompter* previous = installedPrompter;
    installedPrompter = prompter;
    return previous;
}

void ShowInfo(const QString& text, const QString& caption)
{
    CurrentPrompter().showInfo(text, caption);
}

void ShowError(const QString& text, const QString& caption)
{
    CurrentPrompter().showError(text, caption);
}

Answer AskYesNo(const QString& text, const QString& caption)
{
    return CurrentPrompter().askYesNo(text, caption);
}

Answer AskYesNoCancel(const QString& text, const QString& caption)
{
    return CurrentPrompter().askYesNoCancel(text, caption);
}

QString InputText(const QString& caption, const QString& prompt, const QString& defaultText,
                  int maxLength, EmptyAnswer allowEmpty)
{
    return CurrentPrompter().inputText(caption, prompt, defaultText, maxLength, allowEmpty);
}

bool InputPassword(const QString& caption, const QString& prompt, QString& value)
{
    return CurrentPrompter().inputPassword(caption, prompt, value);
}

void ShowWaiting(const QString& actionText, const QString& tailText)
{
    CurrentPrompter().showWaiting(actionText, tailText);
}

void SetWaitingProgress(int percent)
{
    CurrentPrompter().setWaitingProgress(percent);
}

void CloseWaiting()
{
    CurrentPrompter().closeWaiting();
}

void ViewSQL(const QString& text, const QString& caption, int fontSize)
{
    CurrentPrompter().viewSQL(text, caption, fontSize);
}

QString ChooseOpenFile(const QString& caption, const QString& dir, const QString& filter)
{
    return CurrentPrompter().chooseOpenFile(caption, dir, filter);
}

QString ChooseSaveFile(const QString& caption, const QString& dir, const QString& filter,
                       const QString& suggestedName)
{
    return CurrentPrompter().chooseSaveFile(caption, dir, filter, suggestedName);
}

QString ChooseFolder(const QString& caption, const QString& dir)
{
    return CurrentPrompter().chooseFolder(caption, dir);
}
