/*
 * Shows a script in a read-only, unwrapped text view that fills the dialog. showScript sets the
 * title, the font and the text before exec. The dialog filters the view's key presses so that
 * Ctrl+A selects all the text.
 */
#include "widgets/RKViewSQL.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "widgets/FormLook.h"

// This title is used when showScript gets an empty caption.
const QString TRKViewSQLForm::UntitledCaption = QStringLiteral("SQL脚本");

TRKViewSQLForm::TRKViewSQLForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RKViewSQLForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(760, 564);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Keyboard selection and a caret, as a read-only memo has.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This is the size until showScript sets the caller's; SongFontPoints turns a size of zero or
    // less into 9 points.
    Memo1->setFont(SongFontPoints(9));
    // The dialog sees the memo's key presses before the memo does, through eventFilter.
    Memo1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

void TRKViewSQLForm::showScript(const QString& text, const QString& caption, int fontSize)
{
    // An empty title would show the program file's name in the title bar and the task bar.
    setWindowTitle(caption.isEmpty() ? UntitledCaption : caption);
    Memo1->setFont(SongFontPoints(fontSize));
    Memo1->setPlainText(text);
}

bool TRKViewSQLForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress)
        return Memo1KeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TRKViewSQLForm::Memo1KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        Memo1->selectAll();
        // Returning true consumes Ctrl+A; false lets the view handle every other key as usual.
        return true;
    }
    return false;
}
