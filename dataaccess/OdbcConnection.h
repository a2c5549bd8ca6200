#pragma once
// Backend over unixODBC, meant for a real SQL Server through the FreeTDS driver.
#include "dataaccess/Connection.h"

namespace dataaccess {

class OdbcConnection : public Connection {
public:
    OdbcConnection();
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Takes the OLE DB form (mapped to a DSN-less FreeTDS connection), or a raw ODBC
    // connection string, passed on as it is.
    void open(const QString& connectionString) override;
    void close() override;
    bool isOpen() const override;

    void execute(const QString& batch) override;
    qint64 executeCounted(const QString& batch) override;
    RowSet query(const QString& sql) override;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    // Seconds a batch may take before it is cancelled with an error (the connection stays
    // usable); 0, the default, is no limit.
    void setTimeLimit(int seconds);
    // The database the server says the connection is in (it follows "use"); empty when
    // closed.
    QString currentDatabase() const;

private:
    struct Handles;
    struct BatchOutcome;
    BatchOutcome run(const QString& batch, bool keepRows);
    BatchOutcome runOn(const QString& batch, bool keepRows);
    void endTransaction(short completion);

    std::unique_ptr<Handles> h_;
    int timeLimitSeconds_ = 0;
};

// The ODBC text for an OLE DB style one: FreeTDS, port 1433 for the local default
// instance, UTF-8 on the wire. Values are braced so ";" in a password stays inside it;
// DbError for a value holding "};", which FreeTDS cannot take.
QString OdbcConnectionStringFor(const QString& oleDbText);

}  // namespace dataaccess
