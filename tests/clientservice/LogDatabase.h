#pragma once
// A throw-away embedded instance holding QMXSMAccList with an empty T_ClientLog.
#include "clientservice/ClientLink.h"
#include "dataaccess/Connection.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class LogDatabase {
public:
    LogDatabase();
    ~LogDatabase();

    dataaccess::Connection& connection() { return *connection_; }
    // The log written by the service's writer thread over a connection of its own.
    ClientLink link();
    static QString saPassword() { return QStringLiteral("Sa'Pw--1"); }

    dataaccess::RowSet rows(const QString& where = QString());
    int rowCount(const QString& where = QString());
    // A row as a client of an earlier run left it.
    void insertRow(int keyId, const QString& ip, int port, const QDateTime& loginTime, int closed);

private:
    QString dataDir() const { return dir_.filePath(QStringLiteral("Data")); }
    QTemporaryDir dir_;
    std::unique_ptr<dataaccess::Connection> connection_;
};
