#pragma once
// Read-only view of one preset chart of the template with the level lengths chosen in the
// wizard; shown modally and destroyed after it closes.
#include <QDialog>

class QPushButton;
class QTableView;
class QWidget;

namespace dataaccess {
class Connection;
class RowSetModel;
}  // namespace dataaccess

class TSysSubjectViewForm : public QDialog {
    Q_OBJECT
public:
    TSysSubjectViewForm(dataaccess::Connection& accListDB, QWidget* parent = nullptr);

    // Sets the caption and fills the grid; a failing query throws (DbError).
    void LoadSubjects(int subKind, int level2Length, int level3Length);

    // What the wizard's "查看预设科目" does: create, fill, show modally, destroy.
    static void ShowModal(dataaccess::Connection& accListDB, QWidget* owner, int subKind,
                          int level2Length, int level3Length);

    QTableView* DBGridCalendar;
    QWidget* Panel1;
    QPushButton* btnExit;

private:
    dataaccess::Connection& accListDB_;
    dataaccess::RowSetModel* qrySubject;
};
