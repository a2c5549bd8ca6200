/*
 * Answers every prompt at once, without reading input. Each message or question becomes one line,
 * "[caption] text", on the given stream or on standard error. A question's reply is taken first
 * from the queued answers or texts, front first and one per question, and then from the standing
 * ConsoleAnswers. The text queue is shared by input text, passwords and open and save file
 * choices. Each question echoes its reply after " -> " so the log shows what was chosen, and a
 * password echo shows only whether one was given.
 */
#include "common/ConsolePrompter.h"

#include <algorithm>
#include <cstdio>

namespace {

// The label echoed after the arrow. The return after the switch is reached only for a value
// outside the four enumerators.
QString answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("确定");
    case Answer::Yes:
        return QStringLiteral("是");
    case Answer::No:
        return QStringLiteral("否");
    case Answer::Cancel:
        return QStringLiteral("取消");
    }
    return {};
}

// One message, one line, whatever line breaks the text holds.
QString oneLine(QString text)
{
    // "\r\n" is replaced first, so a Windows line break becomes one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

const QString Arrow = QStringLiteral(" -> ");
const QString NoAnswer = QStringLiteral("(无输入)");

}  // namespace

// standardError wraps stderr and lives as a member, so out can point at it for the prompter's
// whole lifetime when no stream is given.
ConsolePrompter::ConsolePrompter(ConsoleAnswers standing, QTextStream* stream)
    : answers(std::move(standing)),
      standardError(stderr),
      out(stream ? stream : &standardError)
{
}

void ConsolePrompter::queueAnswer(Answer answer)
{
    queuedAnswers.push_back(answer);
}

void ConsolePrompter::queueText(const QString& text)
{
    queuedTexts.push_back(text);
}

void ConsolePrompter::writeLine(const QString& caption, const QString& text)
{
    *out << '[' << oneLine(caption) << "] " << oneLine(text) << '\n';
    // Flushing every line keeps messages in order with other output, even if the program stops
    // right after.
    out->flush();
}

Answer ConsolePrompter::nextAnswer(Answer standing, std::initializer_list<Answer> allowed)
{
    Answer answer = standing;
    // A queued answer takes precedence over the standing one and is used up.
    if (!queuedAnswers.empty()) {
        answer = queuedAnswers.front();
        queuedAnswers.pop_front();
    }
    // An answer the question does not offer falls back to its last, safest button.
    if (std::find(allowed.begin(), allowed.end(), answer) == allowed.end())
        answer = *(allowed.end() - 1);
    // For example, a queued Cancel given to askYesNo is not in {Yes, No}, so the answer becomes
    // No.
    return answer;
}

std::optional<QString> ConsolePrompter::nextText(const std::optional<QString>& standing)
{
    // With nothing queued, the standing value is returned, and it may itself be none.
    if (queuedTexts.empty())
        return standing;
    QString text = queuedTexts.front();
    queuedTexts.pop_front();
    return text;
}

void ConsolePrompter::showInfo(const QString& text, const QString& caption)
{
    writeLine(caption, text);
}

void ConsolePrompter::showError(const QString& text, const QString& caption)
{
    writeLine(caption, text);
}

Answer ConsolePrompter::askYesNo(const QString& text, const QString& caption)
{
    // With default ConsoleAnswers, this answers No.
    const Answer answer = nextAnswer(answers.yesNo, {Answer::Yes, Answer::No});
    writeLine(caption, text + Arrow + answerName(answer));
    return answer;
}

Answer ConsolePrompter::askYesNoCancel(const QString& text, const QString& caption)
{
    const Answer answer
        = nextAnswer(answers.yesNoCancel, {Answer::Yes, Answer::No, Answer::Cancel});
    writeLine(caption, text + Arrow + answerName(answer));
    return answer;
}

// The default text and allowEmpty are ignored. A cancelled question (none) comes back as an empty
// string.
QString ConsolePrompter::inputText(const QString& caption, const QString& prompt, const QString&,
                                   int maxLength, EmptyAnswer)
{
    QString text = nextText(answers.text).value_or(QString());
    // A maxLength of 0 or less leaves the text whole. With maxLength 4, "abcdef" becomes "abcd",
    // and that is also what is echoed.
    if (maxLength > 0)
        text.truncate(maxLength);
    writeLine(caption, prompt + Arrow + (text.isEmpty() ? NoAnswer : text));
    return text;
}

bool ConsolePrompter::inputPassword(const QString& caption, const QString& prompt, QString& value)
{
    // The answer itself is a secret and never written out.
    const std::optional<QString> password = nextText(answers.password);
    // The value is capped at 128 characters. A cancel leaves value empty and returns false.
    value = password.value_or(QString()).left(128);
    writeLine(caption, prompt + Arrow + (password ? QStringLiteral("(已给出)") : NoAnswer));
    return password.has_value();
}

void ConsolePrompter::showWaiting(const QString& actionText, const QString& tailText)
{
    const QString text = actionText + tailText;
    // Repeating the same waiting text prints nothing, so a loop that refreshes one message logs it
    // once. closeWaiting clears the remembered text, so the same text prints again afterwards.
    if (text == waitingText)
        return;
    waitingText = text;
    *out << oneLine(text) << '\n';
    out->flush();
}

// Progress percentages are not shown.
void ConsolePrompter::setWaitingProgress(int) {}

void ConsolePrompter::closeWaiting()
{
    waitingText.clear();
}

// The caption line comes first with no text, then the SQL verbatim. A newline is added only when
// the SQL lacks a final one. The font size is ignored.
void ConsolePrompter::viewSQL(const QString& text, const QString& caption, int)
{
    writeLine(caption, QString());
    *out << text;
    if (!text.endsWith(QLatin1Char('\n')))
        *out << '\n';
    out->flush();
}

QString ConsolePrompter::chooseOpenFile(const QString& caption, const QString&, const QString&)
{
    const QString path = nextText(answers.openFile).value_or(QString());
    writeLine(caption, path.isEmpty() ? NoAnswer : path);
    return path;
}

QString ConsolePrompter::chooseSaveFile(const QString& caption, const QString&, const QString&,
                                        const QString&)
{
    const QString path = nextText(answers.saveFile).value_or(QString());
    writeLine(caption, path.isEmpty() ? NoAnswer : path);
    return path;
}

QString ConsolePrompter::chooseFolder(const QString& caption, const QString&)
{
    // ConsoleAnswers has no folder entry, so only a queued text supplies a folder.
    const QString path = nextText(std::nullopt).value_or(QString());
    writeLine(caption, path.isEmpty() ? NoAnswer : path);
    return path;
}
