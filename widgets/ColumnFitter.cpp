/*
 * Keeps a table's columns sized from design widths. SetDesignColumnWidth gives each grid one
 * ColumnFitter, a child QObject found again by its object name, which records the widths. The
 * fitter refits the columns through FittedColumnWidths whenever the viewport is resized. Being a
 * child of the grid, the fitter is deleted along with it.
 */
#include "widgets/ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <numeric>

namespace {

class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* grid)
        : QObject(grid),
          grid_(grid),
          viewport_(grid->viewport())
    {
        setObjectName(QStringLiteral("ColumnFitter"));
        // The fitter sets every column itself, and a stretching last section would override the
        // last fitted width.
        grid->horizontalHeader()->setStretchLastSection(false);
        viewport_->installEventFilter(this);
    }

    void setWidth(int column, int width)
    {
        // Columns not yet given a width count as 0: setting column 3 to 80 on an empty design
        // gives 0, 0, 0, 80.
        while (design_.size() <= column)
            design_.append(0);
        design_[column] = width;
        // A grid not yet shown has no width of its own; its first resize fits it.
        if (grid_->isVisible())
            fit();
        else
            grid_->setColumnWidth(column, width);
    }

    // Only forgets the widths; the columns keep their current widths until the next setWidth or
    // resize.
    void clear() { design_.clear(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared by the pointer kept: while the grid is being destroyed it is no grid any more.
        if (watched == viewport_ && event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        // Uses the viewport's width, the area the columns actually occupy.
        const int available = viewport_->width();
        const QList<int> widths = FittedColumnWidths(design_, available);
        for (int i = 0; i < widths.size(); ++i)
            grid_->setColumnWidth(i, widths[i]);
    }

    QTableView* grid_;
    QWidget* viewport_;
    QList<int> design_;
};

ColumnFitter* FindFitter(QTableView* grid)
{
    return grid->findChild<ColumnFitter*>(QStringLiteral("ColumnFitter"),
                                          Qt::FindDirectChildrenOnly);
}

}  // namespace

// For design 100, 50, 50 in 300 pixels the total is 200, the shares are 150 and 75, and the last
// column gets 300 − 225 = 75. The qint64 product keeps design × available from overflowing int. A
// design totalling zero or less, or one that already fills the space, comes back unchanged.
QList<int> FittedColumnWidths(const QList<int>& design, int available)
{
    const int total = std::accumulate(design.begin(), design.end(), 0);
    if (total <= 0 || available <= total)
        return design;
    QList<int> widths;
    int given = 0;
    for (int i = 0; i < design.size(); ++i) {
        const int width = i + 1 == design.size()
                              ? available - given
                              : static_cast<int>(qint64(design[i]) * available / total);
        widths.append(width);
        given += width;
    }
    return widths;
}

// A null grid or a negative column is ignored; the first call for a grid creates its fitter.
void SetDesignColumnWidth(QTableView* grid, int column, int width)
{
    if (!grid || column < 0)
        return;
    ColumnFitter* fitter = FindFitter(grid);
    (fitter ? fitter : new ColumnFitter(grid))->setWidth(column, width);
}

void ClearDesignColumnWidths(QTableView* grid)
{
    if (ColumnFitter* fitter = grid ? FindFitter(grid) : nullptr)
        fitter->clear();
}
