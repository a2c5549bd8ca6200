/*
 * Holds two copies of the rows: original_ as read and current_ as edited, with edited_ flagging
 * each row setValue touched. applyUpdates builds one update per flagged row from its changed
 * columns, matches the row by its keys and each changed column's old value, and runs them all in
 * one transaction; only after the commit does current_ become the new original_. cancelUpdates
 * copies original_ back over current_.
 */
#include "dataaccess/CachedQuery.h"

#include "dataaccess/SqlLiteral.h"
#include "dataaccess/SqlQuote.h"

namespace dataaccess {

namespace {

// Numbers of SQL Server's own messages for the same situations.
constexpr int kNotOpen = 3604;
constexpr int kInvalidColumn = 207;
constexpr int kRowChanged = 16934;

// A null value yields the column name with " is NULL", since a comparison with NULL never matches
// a row.
QString equalsCondition(const QString& column, const QVariant& value)
{
    return SqlName(column)
           + (value.isNull() ? QStringLiteral(" is NULL")
                             : QStringLiteral("=") + SqlLiteral(value));
}

}  // namespace

CachedQuery::CachedQuery(Connection& connection, QString tableName, QStringList keyColumns,
                         QString selectSql)
    : connection_(connection),
      tableName_(std::move(tableName)),
      keyColumns_(std::move(keyColumns)),
      selectSql_(std::move(selectSql))
{
}

void CachedQuery::open()
{
    original_ = connection_.query(selectSql_);
    current_ = original_;
    // One flag per row read, all false; setValue indexes it by row, so its size must follow the
    // row count.
    edited_ = QList<bool>(original_.rowCount(), false);
    open_ = true;
}

void CachedQuery::close()
{
    open_ = false;
    original_ = RowSet();
    current_ = RowSet();
    edited_.clear();
}

void CachedQuery::setValue(int row, const QString& column, const QVariant& value)
{
    if (!open_)
        throw DbError(kNotOpen, QStringLiteral("The query is not open."));
    const int c = current_.columnIndex(column);
    if (c < 0 || row < 0 || row >= current_.rowCount())
        throw DbError(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(column));
    current_.setValue(row, c, value);
    edited_[row] = true;
}

bool CachedQuery::hasPendingEdits() const
{
    return edited_.contains(true);
}

QString CachedQuery::updateStatement(int row) const
{
    QStringList assignments;
    QStringList conditions;
    for (const QString& key : keyColumns_) {
        const int c = original_.columnIndex(key);
        if (c < 0)
            throw DbError(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(key));
        // Key conditions take the values as read, so a row whose key column was edited is still
        // found as it was.
        conditions << equalsCondition(original_.columns()[c], original_.value(row, c));
    }
    for (int c = 0; c < current_.columns().size(); ++c) {
        const QVariant before = original_.value(row, c);
        const QVariant after = current_.value(row, c);
        // A column counts as unchanged only when nullness and value both agree; such a column is
        // neither set nor checked.
        if (before.isNull() == after.isNull() && before == after)
            continue;
        const QString& name = current_.columns()[c];
        assignments << SqlName(name) + QLatin1Char('=') + SqlLiteral(after);
        // A changed non-key column must still hold its old value in the table; key columns are
        // already in the conditions.
        if (!keyColumns_.contains(name, Qt::CaseInsensitive))
            conditions << equalsCondition(name, before);
    }
    // A row edited back to its read values yields no statement, and applyUpdates skips it.
    if (assignments.isEmpty())
        return {};
    return QStringLiteral("update ") + SqlName(tableName_) + QStringLiteral(" set ")
           + assignments.join(QStringLiteral(", ")) + QStringLiteral(" where ")
           + conditions.join(QStringLiteral(" and "));
}

void CachedQuery::applyUpdates()
{
    if (!open_ || !hasPendingEdits())
        return;
    connection_.beginTransaction();
    try {
        for (int row = 0; row < edited_.size(); ++row) {
            if (!edited_[row])
                continue;
            const QString statement = updateStatement(row);
            if (statement.isEmpty())
                continue;
            // No row matched the key and old values, so the row changed or vanished since it was
            // read. A backend answering -1 (not known) passes this check.
            if (connection_.executeCounted(statement) == 0)
                throw DbError(kRowChanged,
                              QStringLiteral("The row to update was changed or deleted "
                                             "since it was read."));
        }
        connection_.commit();
    } catch (...) {
        // A failing rollback is swallowed so that the bare throw below rethrows the first error.
        try {
            connection_.rollback();
        } catch (const DbError&) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
    // Reached only after the commit; a throw leaves current_ and edited_ as they were, so the
    // edits stay pending.
    original_ = current_;
    edited_.fill(false);
}

void CachedQuery::cancelUpdates()
{
    current_ = original_;
    edited_.fill(false);
}

}  // namespace dataaccess
