/*
 * Implements the grid model. setRowSet resets the view with new rows, while the shown-column list
 * decides the column count, the headers, and which RowSet column each grid column reads, looked up
 * by field name. Only display text is served.
 */
#include "dataaccess/RowSetModel.h"

namespace dataaccess {

RowSetModel::RowSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowSetModel::setRowSet(RowSet rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int RowSetModel::addColumn(const QString& fieldName, const QString& caption)
{
    if (shown_.isEmpty()) {
        // The first chosen column replaces the automatic ones.
        beginResetModel();
        shown_.append({fieldName, caption});
        endResetModel();
        return 0;
    }
    // Inserted, not reset, so the widths already given to earlier columns stay.
    const int column = int(shown_.size());
    beginInsertColumns({}, column, column);
    shown_.append({fieldName, caption});
    endInsertColumns();
    return column;
}

void RowSetModel::clearColumns()
{
    beginResetModel();
    shown_.clear();
    endResetModel();
}

QString RowSetModel::fieldName(int column) const
{
    // In automatic mode the rows' own column names are used; an index out of range gives empty
    // text.
    if (shown_.isEmpty())
        return rows_.columns().value(column);
    return column >= 0 && column < shown_.size() ? shown_[column].field : QString();
}

int RowSetModel::sourceColumn(int column) const
{
    // A chosen field missing from the rows maps to -1; RowSet::value then answers null, so that
    // column shows empty cells.
    return shown_.isEmpty() ? column : rows_.columnIndex(fieldName(column));
}

int RowSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.rowCount();
}

int RowSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return shown_.isEmpty() ? int(rows_.columns().size()) : int(shown_.size());
}

QVariant RowSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const QVariant v = rows_.value(index.row(), sourceColumn(index.column()));
    // A null cell shows as empty text.
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString();  // bytes have no text to show
    return v;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers are left to the base class.
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (shown_.isEmpty())
        return rows_.columns().value(section);
    return section >= 0 && section < shown_.size() ? shown_[section].caption : QString();
}

}  // namespace dataaccess
