/*
 * Builds the login-log SQL and the helpers the log windows use to show and search it. Each row has
 * a Closed state: 0 for an open login and 1 for a closed one that the log shows. Clearing sets it
 * to 2, which neither query selects. The closed-log query and the clear statement use the same
 * cut-off from DayAfterText, so clearing removes exactly the rows that the log shows for that end
 * date.
 */
#include "clientservice/ClientLogQueries.h"

#include "clientservice/ClientLogSql.h"
#include "dataaccess/SqlQuote.h"

#include <QDateTime>

QList<LogColumn> ClientLogColumns()
{
    return {
        {QStringLiteral("MashineName"), QStringLiteral("登录机器"), 90},
        {QStringLiteral("MashineIP"), QStringLiteral("机器IP地址"), 100},
        {QStringLiteral("DBName"), QStringLiteral("账套代号"), 80},
        {QStringLiteral("AccName"), QStringLiteral("账套名称"), 120},
        {QStringLiteral("LoginUser"), QStringLiteral("操作员"), 80},
        {QStringLiteral("LoginTime"), QStringLiteral("登录时间"), 120},
        {QStringLiteral("LogoutTime"), QStringLiteral("下网时间"), 120},
    };
}

bool IsTimeColumn(const QString& field)
{
    return field == QLatin1String("LoginTime") || field == QLatin1String("LogoutTime");
}

QString LogTimeText(const QVariant& value)
{
    static const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(format);
    QString text = value.toString();
    // Text values may have a space between date and time. Replacing it with T lets the ISO parser
    // read them, milliseconds included.
    const QString iso = QString(text).replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Text that does not parse as a time is returned unchanged.
    return time.isValid() ? time.toString(format) : text;
}

QString WidestLogTime()
{
    return QStringLiteral("0000-00-00 00:00:00");
}

int FindLogRow(const dataaccess::RowSet& rows, const QString& text, int after)
{
    const int count = rows.rowCount();
    if (text.isEmpty() || count == 0)
        return -1;
    const QList<LogColumn> columns = ClientLogColumns();
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps the index in range for any `after`, even a negative one. With
        // count 5 and after -1, step 1 gives row 0. With after 4 it wraps to row 0, and the last
        // step comes back to row 4 itself.
        const int row = ((after + step) % count + count) % count;
        for (const LogColumn& column : columns) {
            // Each column is found by field name and compared as the windows show it, so times
            // match their formatted text.
            const QVariant value = rows.value(row, rows.columnIndex(column.field));
            const QString shown
                = IsTimeColumn(column.field) ? LogTimeText(value) : value.toString();
            if (shown.contains(text, Qt::CaseInsensitive))
                return row;
        }
    }
    return -1;
}

QString DayAfterText(const QDate& endDate)
{
    // Comparing against the start of the next day includes every login made during the end date
    // itself.
    return QStringLiteral("cast('") + endDate.addDays(1).toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral("' as datetime)");
}

QString ClientLogQuery(const QDate& endDate)
{
    return QStringLiteral(" select * from T_ClientLog  where Closed=1 and LoginTime<")
           + DayAfterText(endDate) + QStringLiteral(" order by KeyID DESC ");
}

QString ActiveLogQuery()
{
    return QStringLiteral(" select * from T_ClientLog  where Closed=0 order by KeyID DESC ");
}

QString ClearLogStatement(const QDate& endDate)
{
    return QStringLiteral(" update T_ClientLog set Closed=2 where Closed=1 and LoginTime<")
           + DayAfterText(endDate);
}

dataaccess::RowSet LoadClientLog(dataaccess::Connection& connection, const QDate& endDate)
{
    return connection.query(ClientLogQuery(endDate));
}

dataaccess::RowSet LoadActiveLog(dataaccess::Connection& connection)
{
    return connection.query(ActiveLogQuery());
}

bool HasOpenLogins(dataaccess::Connection& connection, const QString& dbName)
{
    const dataaccess::RowSet rows = connection.query(
        QStringLiteral("select count(*) from T_ClientLog where Closed=0 and DBName=")
        + SqlText(dbName));
    // The single value of count(*) decides: any open login for that DBName makes this true.
    return rows.firstValue().toLongLong() > 0;
}

void ClearClientLog(dataaccess::Connection* connection, const QDate& endDate)
{
    ExecuteQuietly(connection, ClearLogStatement(endDate));
}
