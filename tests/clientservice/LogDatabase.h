#pragma once
// A throw-away embedded instance holding QMXSMAccList with an empty T_ClientLog.
#include "clientservice/ClientLink.h"
#include "dataaccess/Connection.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A connection that passes every call to another; stand-ins override what they change.
class ForwardingConnection : public dataaccess::Connection {
public:
    explicit ForwardingConnection(dataaccess::Connection& real) : real_(real) {}
    void open(const QString& text) override { real_.open(text); }
    void close() override { real_.close(); }
    bool isOpen() const override { return real_.isOpen(); }
    void execute(const QString& batch) override { real_.execute(batch); }
    dataaccess::RowSet query(const QString& sql) override { return real_.query(sql); }
    void beginTransaction() override { real_.beginTransaction(); }
    void commit() override { real_.commit(); }
    void rollback() override { real_.rollback(); }

private:
    dataaccess::Connection& real_;
};

class LogDatabase {
public:
    LogDatabase();
    ~LogDatabase();

    dataaccess::Connection& connection() { return *connection_; }
    // The log written by the service's writer thread over a connection of its own.
    ClientLink link();
    static QString saPassword() { return QStringLiteral("Sa'Pw--1"); }
    // The text that opens `database` of this instance as sa with `password`.
    static QString connectionText(const QString& database, const QString& password = saPassword());

    dataaccess::RowSet rows(const QString& where = QString());
    int rowCount(const QString& where = QString());
    // A row as a client of an earlier run left it.
    void insertRow(int keyId, const QString& ip, int port, const QDateTime& loginTime, int closed);

private:
    QString dataDir() const { return dir_.filePath(QStringLiteral("Data")); }
    QTemporaryDir dir_;
    std::unique_ptr<dataaccess::Connection> connection_;
};
