#pragma once
// Read-only table model over a RowSet: what every grid of the program shows.
// Without columns of its own it shows every column of the rows under its name;
// otherwise the chosen fields, in the order they were added, under their captions.
#include "dataaccess/Connection.h"

#include <QAbstractTableModel>

namespace dataaccess {

class RowSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit RowSetModel(QObject* parent = nullptr);

    void setRowSet(RowSet rows);
    const RowSet& rowSet() const { return rows_; }

    // Appends a shown column; answers its index.
    int addColumn(const QString& fieldName, const QString& caption);
    void clearColumns();
    QString fieldName(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Shown {
        QString field;
        QString caption;
    };
    int sourceColumn(int column) const;

    RowSet rows_;
    QList<Shown> shown_;
};

}  // namespace dataaccess
