/*
 * Declares the Connection backend over the embedded engine. The data directory is fixed at
 * construction and readable through dataDir(), and the engine Session is owned by the object
 * through a unique_ptr.
 */
#pragma once
// Backend over the embedded engine: the instance lives in one data directory.
#include "dataaccess/Connection.h"

namespace sqlengine {
class Session;
}

namespace dataaccess {

class EmbeddedConnection : public Connection {
public:
    explicit EmbeddedConnection(QString dataDir);
    ~EmbeddedConnection() override;

    void open(const QString& connectionString) override;
    void close() override;
    bool isOpen() const override;

    void execute(const QString& batch) override;
    qint64 executeCounted(const QString& batch) override;
    RowSet query(const QString& sql) override;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    const QString& dataDir() const { return dataDir_; }

private:
    sqlengine::Session& session();

    QString dataDir_;
    std::unique_ptr<sqlengine::Session> session_;
};

}  // namespace dataaccess
