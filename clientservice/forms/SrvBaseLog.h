#pragma once
// The base of the two connection-log windows: header panel, grid over the log, exit button.
#include "dataaccess/Connection.h"

#include <QDialog>

class QFrame;
class QPushButton;
class QShowEvent;
class QStyledItemDelegate;
class QTableView;
namespace dataaccess {
class RowSetModel;
}

class TSrvBaseLogForm : public QDialog {
    Q_OBJECT
public:
    // `accList` is the account-list connection; it must outlive the window.
    explicit TSrvBaseLogForm(dataaccess::Connection* accList, QWidget* parent = nullptr);

    // Reads the rows anew; the base reads nothing.
    virtual void RefreshLog() {}
    void SetupColumns();

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;
    // Shows the rows a load gives; an error is shown and leaves the grid empty.
    template <typename Load> void OpenLog(Load load);
    void ShowRows(dataaccess::RowSet rows);
    void ShowLoadError(const QString& text);
    // Before the account-list database is open there is no log to show.
    void ShowNoAccList();
    // Ctrl+F: the next row that shows a text the operator types.
    void FindInLog();

    dataaccess::Connection* accList_;
    QFrame* Panel1;
    QFrame* Panel2;
    QPushButton* btnExit;

private:
    QTableView* DBGridClientLog;
    dataaccess::RowSetModel* qryClientLog;
    QStyledItemDelegate* timeDelegate_;
    QString lastFind_;
};

template <typename Load> void TSrvBaseLogForm::OpenLog(Load load)
{
    ShowRows({});
    if (!accList_) {
        ShowNoAccList();
        return;
    }
    try {
        ShowRows(load(*accList_));
    } catch (const dataaccess::DbError& e) {
        ShowLoadError(e.text());
    }
}
