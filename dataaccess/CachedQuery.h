#pragma once
// Rows of one table held in memory: edited there, then written back together in one
// transaction (all or nothing). A row is found again by its key columns; a changed
// column must still hold the value that was read, so a row changed by someone else
// since makes the whole write fail.
#include "dataaccess/Connection.h"

namespace dataaccess {

class CachedQuery {
public:
    CachedQuery(Connection& connection, QString tableName, QStringList keyColumns,
                QString selectSql);

    bool isOpen() const { return open_; }
    void open();   // reads the rows; throws DbError
    void close();  // drops the rows and every pending edit

    const RowSet& rows() const { return current_; }
    int locate(const QString& column, const QString& value) const
    {
        return current_.locate(column, value);
    }

    // Changes one cell in memory; throws DbError when the query is closed or the row
    // or column does not exist.
    void setValue(int row, const QString& column, const QVariant& value);
    bool hasPendingEdits() const;

    // Begin, update every edited row, commit. On error: roll back and throw; the edits
    // stay pending until cancelUpdates().
    void applyUpdates();
    void cancelUpdates();

private:
    QString updateStatement(int row) const;

    Connection& connection_;
    QString tableName_;
    QStringList keyColumns_;
    QString selectSql_;
    bool open_ = false;
    RowSet original_;
    RowSet current_;
    QList<bool> edited_;
};

}  // namespace dataaccess
