#pragma once
// The prompter of the windowed program: real message boxes and dialogs.
#include "common/Prompter.h"

#include <QPointer>
#include <QWidget>

class QtPrompter : public Prompter {
public:
    // Boxes and dialogs belong to the window in front (DialogOwner), or to the owner when none is
    // (the main window hidden in the tray): a box without a parent would be the program's
    // last window, and closing it could end the program.
    void setOwner(QWidget* owner);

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
    QWidget* parentWindow() const;

    QPointer<QWidget> owner_;
};
