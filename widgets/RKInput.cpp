/*
 * Builds the one-line input dialog at fixed pixel positions and runs it in a plain mode or a
 * password mode. prepareText or preparePassword is called before exec. They set the title, the
 * prompt, the echo mode, the length limit and the AllowEmpty rule, which EditInputChange applies
 * on every edit to enable or disable OK. answer reads the edit's text after exec. Escape is
 * swallowed, so only the Cancel button or the close button rejects the dialog.
 */
#include "widgets/RKInput.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "widgets/FormLook.h"

TRKInputForm::TRKInputForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RKInputForm"));
    // The window gets a title and a close button only, with no minimise or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(SongFontPixels(12));
    buildLayout();
    connect(EditInput, &QLineEdit::textChanged, this, &TRKInputForm::EditInputChange);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRKInputForm::buildLayout()
{
    // The window is fixed at 390×130. The children below use absolute geometry inside it, and both
    // the edit and the Cancel button end at x = 366 (24+342 and 282+84).
    setFixedSize(390, 130);

    LabelTip = new QLabel(this);
    LabelTip->setObjectName(QStringLiteral("LabelTip"));
    LabelTip->setGeometry(24, 16, 342, 16);

    EditInput = new QLineEdit(this);
    EditInput->setObjectName(QStringLiteral("EditInput"));
    EditInput->setGeometry(24, 40, 342, 22);

    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                            QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(190, 86, 84, 26);
    // OK is the default button, so Enter accepts while it is enabled; Cancel never takes the
    // default role, even when it has focus.
    btnOk->setDefault(true);

    btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(282, 86, 84, 26);
    btnCancel->setAutoDefault(false);
}

void TRKInputForm::prepareText(const QString& caption, const QString& prompt,
                               const QString& defaultText, int maxLength, EmptyAnswer allowEmpty)
{
    AllowEmpty = allowEmpty;
    setWindowTitle(caption);
    LabelTip->setText(prompt);
    EditInput->setEchoMode(QLineEdit::Normal);
    // A limit of zero or less becomes 32767, QLineEdit's own default maximum.
    EditInput->setMaxLength(maxLength > 0 ? maxLength : 32767);
    {
        // The opening state follows the default text alone, as the rule for typing does.
        const QSignalBlocker quiet(EditInput);
        EditInput->setText(defaultText);
    }
    // E.g. with Refused and an empty default, OK starts disabled until something is typed.
    btnOk->setEnabled(AllowEmpty == EmptyAnswer::Allowed || !defaultText.isEmpty());
}

void TRKInputForm::preparePassword(const QString& caption, const QString& prompt)
{
    AllowEmpty = EmptyAnswer::Refused;
    setWindowTitle(caption);
    LabelTip->setText(prompt);
    // This switches the echo mode to Password, which is why prepareText sets Normal again.
    ShowPasswordAsStars(EditInput);
    EditInput->setMaxLength(PasswordMaxLength);
    {
        const QSignalBlocker quiet(EditInput);
        EditInput->clear();
    }
    // Although AllowEmpty is Refused, OK starts enabled; typing and then emptying the field
    // disables it through EditInputChange.
    btnOk->setEnabled(true);
}

QString TRKInputForm::answer() const
{
    return EditInput->text();
}

void TRKInputForm::EditInputChange()
{
    btnOk->setEnabled(AllowEmpty == EmptyAnswer::Allowed || !EditInput->text().isEmpty());
}

void TRKInputForm::keyPressEvent(QKeyEvent* event)
{
    // Cancel is a button here, not a key: Escape must not throw away what was typed.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        // Accepting the event keeps QDialog from turning Escape into reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
