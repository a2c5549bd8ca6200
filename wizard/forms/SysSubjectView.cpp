/*
 * Shows one preset chart of accounts in a read-only grid that selects single rows, with a close
 * button beneath. ShowModal builds the dialog on the stack and fills it through LoadSubjects,
 * which sets the caption and hands the rows from LoadPresetChart, read over the account-list
 * connection, to the grid's model. Only then is the dialog run modally. A load that throws reports
 * the error, and the dialog never appears.
 */
#include "wizard/forms/SysSubjectView.h"

#include "common/Prompter.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/FormLook.h"
#include "widgets/GridColumn.h"
#include "wizard/PresetChart.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

TSysSubjectViewForm::TSysSubjectViewForm(dataaccess::Connection& accListDB, QWidget* parent)
    : QDialog(parent),
      accListDB_(accListDB)
{
    setObjectName(QStringLiteral("SysSubjectViewForm"));
    setWindowTitle(QStringLiteral("查看预设科目"));
    setFont(SongFontPoints(9));
    resize(587, 403);

    DBGridCalendar = new QTableView(this);
    DBGridCalendar->setObjectName(QStringLiteral("DBGridCalendar"));
    // The model is parented to the grid, so it is destroyed along with it.
    qrySubject = new dataaccess::RowSetModel(DBGridCalendar);
    qrySubject->setObjectName(QStringLiteral("qrySubject"));
    DBGridCalendar->setModel(qrySubject);
    DBGridCalendar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridCalendar->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCalendar->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridCalendar->setAlternatingRowColors(true);
    DBGridCalendar->setFrameShape(QFrame::Box);
    AddGridColumn(DBGridCalendar, QStringLiteral("Code"), QStringLiteral("科目编码"), 150, false);
    AddGridColumn(DBGridCalendar, QStringLiteral("Name"), QStringLiteral("科目名称"), 300, false);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("退出(&X)"), Panel1);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Fixed placement inside the 41-pixel panel: 8 above plus 25 high leaves 8 pixels below the
    // button.
    btnExit->setGeometry(480, 8, 81, 25);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGridCalendar);
    layout->addWidget(Panel1);
    CentreOnScreen(this);
}

void TSysSubjectViewForm::LoadSubjects(int subKind, int level2Length, int level3Length)
{
    setWindowTitle(PresetChartCaption(subKind));
    qrySubject->setRowSet(LoadPresetChart(accListDB_, subKind, level2Length, level3Length));
}

void TSysSubjectViewForm::ShowModal(dataaccess::Connection& accListDB, QWidget* owner, int subKind,
                                    int level2Length, int level3Length)
{
    TSysSubjectViewForm form(accListDB, owner);
    // Loading before exec means a failing query ends here with an error box instead of an empty
    // dialog.
    try {
        form.LoadSubjects(subKind, level2Length, level3Length);
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(error.what()), QStringLiteral("错误"));
        return;
    }
    // The result is ignored because the dialog only views; it is destroyed when this function
    // returns.
    form.exec();
}
