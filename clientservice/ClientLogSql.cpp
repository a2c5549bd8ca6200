#include "clientservice/ClientLogSql.h"

#include "dataaccess/SqlQuote.h"

QString InsertLoginStatement(const LoginRow& row, RowState state)
{
    const bool open = state == RowState::Open;
    return QStringLiteral(" declare @MaxID int "
                          " select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog "
                          " insert into T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort,"
                          " DBName,AccName, LoginUser, LoginTime, ")
        + (open ? QStringLiteral("Closed) values( @MaxID,")
                : QStringLiteral("LogoutTime, Closed) values( @MaxID,"))
        + SqlText(row.machineIP) + QLatin1Char(',') + SqlText(row.machineName) + QLatin1Char(',')
        + QString::number(row.connectPort) + QLatin1Char(',') + SqlText(row.dbName)
        + QLatin1Char(',') + SqlText(row.accName) + QLatin1Char(',') + SqlText(row.loginUser)
        + (open ? QStringLiteral(", GetDate(), 0) ") : QStringLiteral(", GetDate(), GetDate(), 1) "));
}

QString CloseConnectionRowsStatement(const QString& machineIP, quint16 connectPort)
{
    return QStringLiteral(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 "
                          " where MashineIP=")
        + SqlText(machineIP) + QStringLiteral(" and ConnectPort=")
        + QString::number(connectPort) + QStringLiteral(" and Closed=0");
}

QString CloseAllOpenRowsStatement()
{
    return QStringLiteral(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 where Closed=0");
}

QString OpenClientsQuery()
{
    return QStringLiteral("select distinct MashineIP from T_ClientLog where Closed=0");
}

void ExecuteQuietly(dataaccess::Connection* connection, const QString& sql)
{
    if (!connection)
        return;
    try {
        connection->execute(sql);
    } catch (const std::exception&) {
    }
}

int CountOpenClients(dataaccess::Connection& connection)
{
    return connection.query(OpenClientsQuery()).rowCount();
}
