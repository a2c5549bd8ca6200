#pragma once
// The one way the program reaches a database. Backends: the embedded engine and ODBC.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace dataaccess {

// A failure reported by the database: its number (SQL Server's where known) and text.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString& text)
        : std::runtime_error(text.toStdString()),
          number_(number),
          text_(text)
    {
    }
    int number() const { return number_; }
    const QString& text() const { return text_; }

private:
    int number_;
    QString text_;
};

// Rows of one result set in server order. A null QVariant is SQL NULL.
class RowSet {
public:
    RowSet() = default;
    RowSet(QStringList columns, QList<QVariantList> rows)
        : columns_(std::move(columns)),
          rows_(std::move(rows))
    {
    }

    const QStringList& columns() const { return columns_; }
    const QList<QVariantList>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }

    int columnIndex(const QString& name) const;  // ignores case; -1 when absent
    QVariant value(int row, int column) const;   // null when out of range
    QVariant firstValue() const { return value(0, 0); }
    QString fieldText(int row, const QString& name) const;          // NULL reads as ""
    qint64 fieldInt(int row, const QString& name) const;            // NULL or non-number reads as 0
    int locate(const QString& column, const QString& value) const;  // ignores case; -1

    void setValue(int row, int column, const QVariant& v) { rows_[row][column] = v; }

private:
    QStringList columns_;
    QList<QVariantList> rows_;
};

enum class Backend { Embedded, Odbc };

// "embedded" or "odbc", letter case ignored; anything else is the embedded engine.
Backend BackendFromName(const QString& name);
QString BackendName(Backend backend);

class Connection {
public:
    virtual ~Connection() = default;

    // Opens from the attributes of an OLE DB style connection string. Throws DbError.
    virtual void open(const QString& connectionString) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // One batch; throws DbError.
    virtual void execute(const QString& batch) = 0;
    // Like execute(), answering the number of rows the batch changed (-1: not known).
    virtual qint64 executeCounted(const QString& batch)
    {
        execute(batch);
        return -1;
    }
    // The last result set the batch produced; throws DbError.
    virtual RowSet query(const QString& sql) = 0;

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// A closed connection of the given backend. dataDir is where the embedded engine keeps
// its instance; the ODBC backend does not use it.
std::unique_ptr<Connection> CreateConnection(Backend backend, const QString& dataDir);

}  // namespace dataaccess
