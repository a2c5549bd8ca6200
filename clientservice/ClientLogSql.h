#pragma once
// The statements on the connection log T_ClientLog. Every value that came from a client is
// quoted here, so an apostrophe or "--" in it is stored as sent and never changes a statement.
#include "dataaccess/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One login notice as it is written to the log.
struct LoginRow {
    QString machineIP;
    QString machineName;
    quint16 connectPort = 0;
    QString dbName;
    QString accName;
    QString loginUser;
};

// Widths of the text columns of T_ClientLog (varchar: GBK bytes on SQL Server).
inline constexpr int MachineIPWidth = 64;
inline constexpr int MachineNameWidth = 255;
inline constexpr int DBNameWidth = 32;
inline constexpr int AccNameWidth = 255;
inline constexpr int LoginUserWidth = 64;

// The longest start of `text` whose GBK bytes fit `width`: a value that is too long is stored
// cut rather than lost with its row.
QString FitToWidth(const QString& text, int width);
// Cuts every text of the row to its column; true when something was cut.
bool FitToColumns(LoginRow& row);

// A row is written open while its connection lasts; a login whose connection ended before
// the row could be written is written closed at once.
enum class RowState { Open, Closed };
QString InsertLoginStatement(const LoginRow& row, RowState state = RowState::Open);
// Fills in the host name of the rows of these connections (same address, any of the ports)
// once the name service has answered, in statements of at most a few hundred ports. With
// `afterKeyId` only rows written after it are looked at: the log's key is its only index that
// can tell the rows of a lookup from millions of older ones.
QStringList SetMachineNameStatements(const QString& machineIP, const QList<quint16>& ports,
                                     const QString& machineName, std::optional<qint64> afterKeyId);
// The largest key in the log, as the rows of a lookup starting now are all written after it.
// Throws DbError.
qint64 LastLogKey(dataaccess::Connection& connection);
// Closes the open rows of one connection (same address and port).
QString CloseConnectionRowsStatement(const QString& machineIP, quint16 connectPort);
// Closes every open row: run at each start and stop of the service.
QString CloseAllOpenRowsStatement();
QString OpenClientsQuery();

// Runs one statement; a failure is ignored, as a log write must never stop the service. True
// when it ran.
bool ExecuteQuietly(dataaccess::Connection* connection, const QString& sql);
// Distinct machines with an open row. Throws dataaccess::DbError.
int CountOpenClients(dataaccess::Connection& connection);
