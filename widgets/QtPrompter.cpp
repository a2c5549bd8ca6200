/*
 * Implements the Prompter interface with Qt message boxes and the program's own dialogs. Every box
 * and dialog is parented to parentWindow, which passes the stored owner through DialogOwner. The
 * message boxes share runMessageBox, which maps the pressed standard button back to an Answer.
 * Input, SQL and file dialogs are delegated to TRKInputForm, TRKViewSQLForm and the FileChooser
 * functions. The waiting calls go to the single please-wait window in SysWaiting.
 */
#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "widgets/DialogOwner.h"
#include "widgets/FileChooser.h"
#include "widgets/FormLook.h"
#include "widgets/RKInput.h"
#include "widgets/RKViewSQL.h"
#include "widgets/SysWaiting.h"

namespace {

// Ties a standard button to the Chinese label shown on it and to the Answer it yields.
struct BoxButton {
    QMessageBox::StandardButton button;
    const char16_t* text;
    Answer answer;
};

constexpr BoxButton OkButton {QMessageBox::Ok, u"确定", Answer::Ok};
// The & makes Y and N the buttons' keyboard accelerators.
constexpr BoxButton YesButton {QMessageBox::Yes, u"是(&Y)", Answer::Yes};
constexpr BoxButton NoButton {QMessageBox::No, u"否(&N)", Answer::No};
constexpr BoxButton CancelButton {QMessageBox::Cancel, u"取消", Answer::Cancel};

// A modal box of the application; closing it without a button gives fallback.
Answer runMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                     const QString& caption, std::initializer_list<BoxButton> buttons,
                     Answer fallback)
{
    // The box is built with no buttons, so only the listed ones appear, in the listed order.
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setWindowModality(Qt::ApplicationModal);
    for (const BoxButton& b : buttons)
        box.addButton(b.button)->setText(QString::fromUtf16(b.text));
    // exec answers with the standard button that was pressed. A close that matches none of the
    // listed buttons falls through to fallback.
    const int pressed = box.exec();
    for (const BoxButton& b : buttons)
        if (pressed == b.button)
            return b.answer;
    return fallback;
}

}  // namespace

void QtPrompter::setOwner(QWidget* owner)
{
    owner_ = owner;
}

QWidget* QtPrompter::parentWindow() const
{
    // owner_ is a QPointer, so a deleted owner reaches DialogOwner as null rather than as a
    // dangling pointer.
    return DialogOwner(owner_.data());
}

void QtPrompter::showInfo(const QString& text, const QString& caption)
{
    runMessageBox(parentWindow(), QMessageBox::Information, text, caption, {OkButton}, Answer::Ok);
}

void QtPrompter::showError(const QString& text, const QString& caption)
{
    runMessageBox(parentWindow(), QMessageBox::Critical, text, caption, {OkButton}, Answer::Ok);
}

Answer QtPrompter::askYesNo(const QString& text, const QString& caption)
{
    // Closing the box without choosing counts as No.
    return runMessageBox(parentWindow(), QMessageBox::Question, text, caption,
                         {YesButton, NoButton}, Answer::No);
}

Answer QtPrompter::askYesNoCancel(const QString& text, const QString& caption)
{
    // Closing the box without choosing counts as Cancel.
    return runMessageBox(parentWindow(), QMessageBox::Question, text, caption,
                         {YesButton, NoButton, CancelButton}, Answer::Cancel);
}

QString QtPrompter::inputText(const QString& caption, const QString& prompt,
                              const QString& defaultText, int maxLength, EmptyAnswer allowEmpty)
{
    TRKInputForm form(parentWindow());
    form.prepareText(caption, prompt, defaultText, maxLength, allowEmpty);
    CentreOnScreen(&form);
    // Cancelling gives an empty text, the same result as an accepted empty answer.
    return form.exec() == QDialog::Accepted ? form.answer() : QString();
}

bool QtPrompter::inputPassword(const QString& caption, const QString& prompt, QString& value)
{
    TRKInputForm form(parentWindow());
    form.preparePassword(caption, prompt);
    CentreOnScreen(&form);
    // Unlike inputText, the bool tells a cancel apart from an empty password, and value is cleared
    // on cancel.
    const bool confirmed = form.exec() == QDialog::Accepted;
    value = confirmed ? form.answer() : QString();
    return confirmed;
}

void QtPrompter::showWaiting(const QString& actionText, const QString& tailText)
{
    // The two texts are joined into one label. The waiting window gets the raw owner and picks its
    // own parent through DialogOwner.
    OpenWaitingForm(actionText + tailText, owner_.data());
}

void QtPrompter::setWaitingProgress(int percent)
{
    SetWaitingFormProgress(percent);
}

void QtPrompter::closeWaiting()
{
    FreeWaitingForm();
}

void QtPrompter::viewSQL(const QString& text, const QString& caption, int fontSize)
{
    TRKViewSQLForm form(parentWindow());
    form.showScript(text, caption, fontSize);
    CentreOnScreen(&form);
    // The result of exec is ignored because the viewer only shows text.
    form.exec();
}

QString QtPrompter::chooseOpenFile(const QString& caption, const QString& dir,
                                   const QString& filter)
{
    return ChooseFileToOpen(parentWindow(), caption, dir, filter);
}

QString QtPrompter::chooseSaveFile(const QString& caption, const QString& dir,
                                   const QString& filter, const QString& suggestedName)
{
    return ChooseFileToSave(parentWindow(), caption, dir, filter, suggestedName);
}

QString QtPrompter::chooseFolder(const QString& caption, const QString& dir)
{
    return ChooseFolderToUse(parentWindow(), caption, dir);
}
