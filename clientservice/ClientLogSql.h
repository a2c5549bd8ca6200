#pragma once
// The statements on the connection log T_ClientLog. Every value that came from a client is
// quoted here, so an apostrophe or "--" in it is stored as sent and never changes a statement.
#include "dataaccess/Connection.h"

#include <QDate>
#include <QString>

// One login notice as it is written to the log.
struct LoginRow {
    QString machineIP;
    QString machineName;
    quint16 connectPort = 0;
    QString dbName;
    QString accName;
    QString loginUser;
};

// A row is written open while its connection lasts; a login whose connection ended before
// the row could be written is written closed at once.
enum class RowState { Open, Closed };
QString InsertLoginStatement(const LoginRow& row, RowState state = RowState::Open);
// Closes the open rows of one connection (same address and port).
QString CloseConnectionRowsStatement(const QString& machineIP, quint16 connectPort);
// Closes every open row: run at each start and stop of the service.
QString CloseAllOpenRowsStatement();
QString OpenClientsQuery();

// Runs one statement; a failure is ignored, as a log write must never stop the service.
void ExecuteQuietly(dataaccess::Connection* connection, const QString& sql);
// Distinct machines with an open row. Throws dataaccess::DbError.
int CountOpenClients(dataaccess::Connection& connection);
