#pragma once
// A read-only viewer for SQL scripts.
#include <QDialog>

class QKeyEvent;
class QPlainTextEdit;

class TRKViewSQLForm : public QDialog {
    Q_OBJECT
public:
    explicit TRKViewSQLForm(QWidget* parent = nullptr);

    // The window's title is caption, or UntitledCaption when it is empty.
    void showScript(const QString& text, const QString& caption, int fontSize);

    static const QString UntitledCaption;

    QPlainTextEdit* Memo1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Memo1KeyDown(QKeyEvent* event);
};
