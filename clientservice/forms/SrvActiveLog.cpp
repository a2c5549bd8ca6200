/*
 * A log window that reads the active-user rows through LoadActiveLog and shows a bold title in the
 * base's header panel.
 */
#include "clientservice/forms/SrvActiveLog.h"

#include "clientservice/ClientLogQueries.h"
#include "widgets/FormLook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

TSrvActiveLogForm::TSrvActiveLogForm(dataaccess::Connection* accList, QWidget* parent)
    : TSrvBaseLogForm(accList, parent)
{
    setObjectName(QStringLiteral("SrvActiveLogForm"));
    setWindowTitle(QStringLiteral("当前活动用户列表"));

    Label1 = new QLabel(QStringLiteral("当前活动用户"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = SongFontPixels(20);
    bold.setBold(true);
    Label1->setFont(bold);
    auto* top = new QHBoxLayout(Panel1);
    top->addWidget(Label1);
    top->addStretch();
}

void TSrvActiveLogForm::RefreshLog()
{
    // OpenLog clears the grid first and shows a missing connection or a database error in place of
    // rows.
    OpenLog([](dataaccess::Connection& c) { return LoadActiveLog(c); });
}
