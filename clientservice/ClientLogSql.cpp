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
    // One string grown in place: a chain of + made a new string at every step, for every row.
    QString out;
    out.reserve(400);
    out += QLatin1String(" declare @MaxID int "
                         " select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog "
                         " insert into T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort,"
                         " DBName,AccName, LoginUser, LoginTime, ");
    out += open ? QLatin1String("Closed) values( @MaxID,")
                : QLatin1String("LogoutTime, Closed) values( @MaxID,");
    for (const QString* text : {&row.machineIP, &row.machineName}) {
        AppendSqlText(out, *text);
        out += QLatin1Char(',');
    }
    out += QString::number(row.connectPort);
    for (const QString* text : {&row.dbName, &row.accName, &row.loginUser}) {
        out += QLatin1Char(',');
        AppendSqlText(out, *text);
    }
    out += open ? QLatin1String(", GetDate(), 0) ") : QLatin1String(", GetDate(), GetDate(), 1) ");
    return out;
}

QStringList SetMachineNameStatements(const QString& machineIP, const QList<quint16>& ports,
                                     const QString& machineName, std::optional<qint64> afterKeyId)
{
    constexpr qsizetype kPortsPerStatement = 500;
    const QString head
        = QStringLiteral(" update T_ClientLog set MashineName=")
          + SqlText(FitToWidth(machineName, MachineNameWidth)) + QStringLiteral(" where ")
          + (afterKeyId ? QStringLiteral("KeyID>%1 and ").arg(*afterKeyId) : QString())
          + QStringLiteral("MashineIP=") + SqlText(machineIP)
          + QStringLiteral(" and MashineName='' and ConnectPort in (");
    QStringList statements;
    for (qsizetype from = 0; from < ports.size(); from += kPortsPerStatement) {
        QString statement = head;
        const qsizetype to = std::min(ports.size(), from + kPortsPerStatement);
        for (qsizetype i = from; i < to; ++i) {
            statement += QString::number(ports[i]);
            statement += QLatin1Char(i + 1 < to ? ',' : ')');
        }
        statements << statement;
    }
    return statements;
}

qint64 LastLogKey(dataaccess::Connection& connection)
{
    const dataaccess::RowSet rows = connection.query(
        QStringLiteral("select ISNULL(max(KeyID),0) as LastKey from T_ClientLog"));
    return rows.isEmpty() ? 0 : rows.value(0, 0).toLongLong();
}

QString CloseConnectionRowsStatement(const QString& machineIP, quint16 connectPort)
{
    QString out;
    out.reserve(160);
    out += QLatin1String(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 "
                         " where MashineIP=");
    AppendSqlText(out, machineIP);
    out += QLatin1String(" and ConnectPort=");
    out += QString::number(connectPort);
    out += QLatin1String(" and Closed=0");
    return out;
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
