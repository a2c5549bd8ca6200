#pragma once
// What the login-log and active-user windows read and change, without any widget.
#include "dataaccess/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

struct LogColumn {
    QString field;
    QString title;
    int width;
};
// The grid columns of both windows, in order.
QList<LogColumn> ClientLogColumns();
// Whether the column holds a time (LoginTime, LogoutTime).
bool IsTimeColumn(const QString& field);
// A login or logout time as the windows show it, "yyyy-MM-dd hh:mm:ss"; a value that is not a
// time is shown as it is.
QString LogTimeText(const QVariant& value);
// The widest text LogTimeText gives.
QString WidestLogTime();
// The first row after `after` (wrapping round) that shows `text` in one of the grid's
// columns, letter case ignored; -1 when none does.
int FindLogRow(const dataaccess::RowSet& rows, const QString& text, int after);

// The start of the day after `endDate` as a datetime expression: a 'yyyymmdd' literal, which
// SQL Server reads alike under every date setting, converted explicitly so that the
// comparison is by time and never by text. The login log shows what began before it.
QString DayAfterText(const QDate& endDate);

QString ClientLogQuery(const QDate& endDate);
QString ActiveLogQuery();
QString ClearLogStatement(const QDate& endDate);

// Closed logins that began before the day after `endDate`, newest first. Throws DbError.
dataaccess::RowSet LoadClientLog(dataaccess::Connection& connection, const QDate& endDate);
// Open logins, newest first. Throws DbError.
dataaccess::RowSet LoadActiveLog(dataaccess::Connection& connection);
// Whether a login to the account set of this code is still open. Throws DbError.
bool HasOpenLogins(dataaccess::Connection& connection, const QString& dbName);
// Takes those closed logins out of the login log; a failure is ignored.
void ClearClientLog(dataaccess::Connection* connection, const QDate& endDate);
