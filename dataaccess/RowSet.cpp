/*
 * Lookups on a RowSet. Column names match regardless of case, and an out-of-range row or column
 * gives a null QVariant instead of failing; fieldText and fieldInt turn that into empty text and
 * 0.
 */
#include "dataaccess/Connection.h"

namespace dataaccess {

int RowSet::columnIndex(const QString& name) const
{
    // The first match wins when names differ only in case.
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowSet::value(int row, int column) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const QVariantList& cells = rows_[row];
    if (column < 0 || column >= cells.size())
        return {};
    return cells[column];
}

QString RowSet::fieldText(int row, const QString& name) const
{
    const QVariant v = value(row, columnIndex(name));
    return v.isNull() ? QString() : v.toString();
}

qint64 RowSet::fieldInt(int row, const QString& name) const
{
    const QVariant v = value(row, columnIndex(name));
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 whole = v.toLongLong(&ok);
    if (ok)
        return whole;
    // Texts such as "12.0" or " 7 " still read as the number they show.
    const double real = v.toString().trimmed().toDouble(&ok);
    // The cast truncates toward zero, so "7.9" gives 7; text that is no number gives 0.
    return ok ? qint64(real) : 0;
}

int RowSet::locate(const QString& column, const QString& value) const
{
    const int c = columnIndex(column);
    if (c < 0)
        return -1;
    for (int r = 0; r < rows_.size(); ++r) {
        const QVariant cell = this->value(r, c);
        // Cells are compared as text regardless of case, so the number 12 matches "12"; a null
        // cell never matches, not even an empty value.
        if (!cell.isNull() && cell.toString().compare(value, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

}  // namespace dataaccess
