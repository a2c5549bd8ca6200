#include "ScriptedPrompter.h"

#include <QStringList>

void ScriptedPrompter::queue(Answer answer)
{
    answers.push_back({answer, {}});
}

void ScriptedPrompter::queueText(const QString& text)
{
    answers.push_back({Answer::Ok, text});
}

void ScriptedPrompter::queuePassword(const QString& text)
{
    answers.push_back({Answer::Ok, text});
}

void ScriptedPrompter::queueCancel()
{
    answers.push_back({Answer::Cancel, {}});
}

QList<PromptCall> ScriptedPrompter::callsOf(PromptKind kind) const
{
    QList<PromptCall> found;
    for (const PromptCall& call : recorded)
        if (call.kind == kind)
            found.append(call);
    return found;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const PromptCall& call : recorded)
        list.append(call.text);
    return list;
}

QStringList ScriptedPrompter::captions() const
{
    QStringList list;
    for (const PromptCall& call : recorded)
        list.append(call.caption);
    return list;
}

void ScriptedPrompter::clear()
{
    answers.clear();
    recorded.clear();
    wentDry = false;
    waiting = false;
}

ScriptedPrompter::Scripted ScriptedPrompter::take(Answer safe)
{
    if (answers.empty()) {
        wentDry = true;
        return {safe, {}};
    }
    Scripted next = answers.front();
    answers.pop_front();
    return next;
}

void ScriptedPrompter::record(PromptKind kind, const QString& text, const QString& caption,
                              const QString& detail)
{
    recorded.append({kind, text, caption, detail});
}

void ScriptedPrompter::showInfo(const QString& text, const QString& caption)
{
    record(PromptKind::Info, text, caption);
}

void ScriptedPrompter::showError(const QString& text, const QString& caption)
{
    record(PromptKind::Error, text, caption);
}

Answer ScriptedPrompter::askYesNo(const QString& text, const QString& caption)
{
    record(PromptKind::YesNo, text, caption);
    const Answer answer = take(Answer::No).answer;
    return answer == Answer::Yes ? Answer::Yes : Answer::No;
}

Answer ScriptedPrompter::askYesNoCancel(const QString& text, const QString& caption)
{
    record(PromptKind::YesNoCancel, text, caption);
    const Answer answer = take(Answer::Cancel).answer;
    return answer == Answer::Ok ? Answer::Cancel : answer;
}

QString ScriptedPrompter::inputText(const QString& caption, const QString& prompt,
                                    const QString& defaultText, int maxLength, EmptyAnswer)
{
    record(PromptKind::InputText, prompt, caption, defaultText);
    const Scripted next = take(Answer::Cancel);
    if (next.answer != Answer::Ok)
        return {};
    return maxLength > 0 ? next.text.left(maxLength) : next.text;
}

bool ScriptedPrompter::inputPassword(const QString& caption, const QString& prompt, QString& value)
{
    record(PromptKind::InputPassword, prompt, caption);
    const Scripted next = take(Answer::Cancel);
    const bool confirmed = next.answer == Answer::Ok;
    value = confirmed ? next.text : QString();
    return confirmed;
}

void ScriptedPrompter::showWaiting(const QString& actionText, const QString& tailText)
{
    record(PromptKind::Waiting, actionText + tailText, {});
    waiting = true;
}

void ScriptedPrompter::setWaitingProgress(int percent)
{
    record(PromptKind::WaitingProgress, {}, {}, QString::number(percent));
}

void ScriptedPrompter::closeWaiting()
{
    record(PromptKind::CloseWaiting, {}, {});
    waiting = false;
}

void ScriptedPrompter::viewSQL(const QString& text, const QString& caption, int fontSize)
{
    record(PromptKind::ViewSQL, text, caption, QString::number(fontSize));
}

QString ScriptedPrompter::chooseOpenFile(const QString& caption, const QString& dir, const QString&)
{
    record(PromptKind::OpenFile, {}, caption, dir);
    const Scripted next = take(Answer::Cancel);
    return next.answer == Answer::Ok ? next.text : QString();
}

QString ScriptedPrompter::chooseSaveFile(const QString& caption, const QString& dir, const QString&,
                                         const QString& suggestedName)
{
    record(PromptKind::SaveFile, suggestedName, caption, dir);
    const Scripted next = take(Answer::Cancel);
    return next.answer == Answer::Ok ? next.text : QString();
}

QString ScriptedPrompter::chooseFolder(const QString& caption, const QString& dir)
{
    record(PromptKind::Folder, {}, caption, dir);
    const Scripted next = take(Answer::Cancel);
    return next.answer == Answer::Ok ? next.text : QString();
}
