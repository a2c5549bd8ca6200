#include "clientservice/ClientLogSql.h"

#include "common/Gbk.h"
#include "dataaccess/SqlQuote.h"

QString FitToWidth(const QString& text, int width)
{
    // No character takes more than two GBK bytes (one GBK cannot hold becomes one placeholder).
    if (text.size() * 2 <= width || ToGbk(text).size() <= width)
        return text;
    QString fitted;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        bytes += ToGbk(character).size();
        if (bytes > width)
            break;
        fitted += character;
        i += length;
    }
    return fitted;
}

bool FitToColumns(LoginRow& row)
{
    bool cut = false;
    const auto fit = [&cut](QString& text, int width) {
        const QString fitted = FitToWidth(text, width);
        if (fitted.size() != text.size()) {
            text = fitted;
            cut = true;
        }
    };
    fit(row.machineIP, MachineIPWidth);
    fit(row.machineName, MachineNameWidth);
    fit(row.dbName, DBNameWidth);
    fit(row.accName, AccNameWidth);
    fit(row.loginUser, LoginUserWidth);
    return cut;
}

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
           + (open ? QStringLiteral(", GetDate(), 0) ")
                   : QStringLiteral(", GetDate(), GetDate(), 1) "));
}

QString SetMachineNameStatement(const QString& machineIP, quint16 connectPort,
                                const QString& machineName)
{
    return QStringLiteral(" update T_ClientLog set MashineName=")
           + SqlText(FitToWidth(machineName, MachineNameWidth))
           + QStringLiteral(" where MashineIP=") + SqlText(machineIP)
           + QStringLiteral(" and ConnectPort=") + QString::number(connectPort)
           + QStringLiteral(" and MashineName=''");
}

QString CloseConnectionRowsStatement(const QString& machineIP, quint16 connectPort)
{
    return QStringLiteral(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 "
                          " where MashineIP=")
           + SqlText(machineIP) + QStringLiteral(" and ConnectPort=") + QString::number(connectPort)
           + QStringLiteral(" and Closed=0");
}

QString CloseAllOpenRowsStatement()
{
    return QStringLiteral(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 where Closed=0");
}

QString OpenClientsQuery()
{
    return QStringLiteral("select distinct MashineIP from T_ClientLog where Closed=0");
}

bool ExecuteQuietly(dataaccess::Connection* connection, const QString& sql)
{
    if (!connection)
        return false;
    try {
        connection->execute(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int CountOpenClients(dataaccess::Connection& connection)
{
    return connection.query(OpenClientsQuery()).rowCount();
}
