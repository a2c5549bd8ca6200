#pragma once
// The one-line input dialog, plain or masked for passwords.
#include <QDialog>

#include "common/Prompter.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TRKInputForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int PasswordMaxLength = 128;

    explicit TRKInputForm(QWidget* parent = nullptr);

    // A maximum length of 0 means no limit.
    void prepareText(const QString& caption, const QString& prompt, const QString& defaultText,
                     int maxLength, EmptyAnswer allowEmpty);
    // Masked input; OK starts enabled, so an empty password can be confirmed before any typing.
    void preparePassword(const QString& caption, const QString& prompt);

    QString answer() const;

    QLabel* LabelTip;
    QLineEdit* EditInput;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EditInputChange();
    void buildLayout();

    EmptyAnswer AllowEmpty = EmptyAnswer::Refused;
};
