/*
 * Extends the log window with an end date in the header and a clear button placed before the exit
 * button. The rows come from LoadClientLog for the chosen date and are read again whenever the
 * date changes or the log is cleared.
 */
#include "clientservice/forms/SrvClientLog.h"

#include "clientservice/ClientLogQueries.h"
#include "common/Prompter.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TSrvClientLogForm::TSrvClientLogForm(dataaccess::Connection* accList, QWidget* parent)
    : TSrvBaseLogForm(accList, parent)
{
    setObjectName(QStringLiteral("SrvClientLogForm"));
    setWindowTitle(QStringLiteral("登录日志"));

    Label1 = new QLabel(QStringLiteral("截止日期："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    dtpEndDate = new QDateEdit(Panel1);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    dtpEndDate->setCalendarPopup(true);
    dtpEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* top = new QHBoxLayout(Panel1);
    top->addWidget(Label1);
    top->addWidget(dtpEndDate);
    top->addStretch();

    btnClear = new QPushButton(QStringLiteral("清除日志(&C)"), Panel2);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    auto* bottom = static_cast<QHBoxLayout*>(Panel2->layout());
    // The base built Panel2's layout as a QHBoxLayout, so the cast holds; inserting at btnExit's
    // index puts the clear button just left of it.
    bottom->insertWidget(bottom->indexOf(btnExit), btnClear);

    // The date is set before dateChanged is connected, so setting it here runs no query before the
    // dialog is shown.
    FormCreate();
    connect(dtpEndDate, &QDateEdit::dateChanged, this, &TSrvClientLogForm::dtpEndDateChange);
    connect(btnClear, &QPushButton::clicked, this, &TSrvClientLogForm::btnClearClick);
}

void TSrvClientLogForm::FormCreate()
{
    dtpEndDate->setDate(QDate::currentDate());
}

void TSrvClientLogForm::RefreshLog()
{
    const QDate endDate = dtpEndDate->date();
    OpenLog([&](dataaccess::Connection& c) { return LoadClientLog(c, endDate); });
}

void TSrvClientLogForm::dtpEndDateChange()
{
    RefreshLog();
}

void TSrvClientLogForm::btnClearClick()
{
    if (AskYesNo(QStringLiteral("是否确认清除登录日志？"), QStringLiteral("询问")) != Answer::Yes)
        return;
    ClearClientLog(accList_, dtpEndDate->date());
    RefreshLog();
}
