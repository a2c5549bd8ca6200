#pragma once
// Grid columns that fill the grid's width, each in proportion to its design width. A grid
// narrower than its design keeps the design widths and scrolls, so nothing gets cut.
#include <QList>

class QTableView;

// Records `width` as the design width of `column` and fits the grid's columns now and
// whenever the grid changes size.
void SetDesignColumnWidth(QTableView* grid, int column, int width);

// Forgets the design widths, for a grid whose columns are built anew.
void ClearDesignColumnWidths(QTableView* grid);

// The widths that fill `available` pixels: proportional shares, the rounding left to the
// last column; the design itself where it does not fit.
QList<int> FittedColumnWidths(const QList<int>& design, int available);
