#pragma once
// What the login-log and active-user windows read and change, without any widget.
#include "dataaccess/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

struct LogColumn {
    QString field;
    QString title;
    int width;
};
// The grid columns of both windows, in order.
QList<LogColumn> ClientLogColumns();

// The day after `endDate` in a form SQL Server reads alike under every date setting: the
// login log shows what began before the start of that day.
QString DayAfterText(const QDate& endDate);

QString ClientLogQuery(const QDate& endDate);
QString ActiveLogQuery();
QString ClearLogStatement(const QDate& endDate);

// Closed logins that began before the day after `endDate`, newest first. Throws DbError.
dataaccess::RowSet LoadClientLog(dataaccess::Connection& connection, const QDate& endDate);
// Open logins, newest first. Throws DbError.
dataaccess::RowSet LoadActiveLog(dataaccess::Connection& connection);
// Takes those closed logins out of the login log; a failure is ignored.
void ClearClientLog(dataaccess::Connection* connection, const QDate& endDate);
