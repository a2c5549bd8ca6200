#pragma once
// Copy of the chart of accounts and the base data (operators and their rights included)
// from an existing account set into a new one, on the account-set connection, which points
// at the new database. Balances and opening prices start at 0; options are not copied
// except the level lengths of the chart.
#include "wizard/AccSetCreation.h"

#include <QString>
#include <QStringList>

namespace dataaccess {
class Connection;
}

// The tables copied, in their order: those referring to no other base data first.
const QStringList& BaseDataTables();
// The corrections sent right after a table's copy (empty for most).
QStringList TableCorrections(const QString& table);

// The columns the table has in both databases, in the new table's order; empty when the
// table is missing on either side. Throws DbError when the source cannot be read.
QStringList CommonColumns(dataaccess::Connection& userDB, const QString& sourceDb,
                          const QString& table);

// Replaces the rows of the table by the source's, by the common columns, as one unit: a
// failed insert (a value too long for the new column, say) leaves the table as it was.
// A table missing on either side is left alone and counts as copied.
TCopyResult CopyTable(dataaccess::Connection& userDB, const QString& sourceDb,
                      const QString& table);

// The chart section, then every table with its corrections; stops at the first failure.
TCopyResult CopyBaseData(dataaccess::Connection& userDB, const QString& sourceDb);

// TradIsFZHS from the copied chart: 1 when a receivable or payable control account keeps
// its partners in an auxiliary ledger.
TCopyResult RecomputeTraderMode(dataaccess::Connection& userDB);

// The copier creations use: the source is the account set params.CopyFromCode.
TCopyResult CopyBaseDataFromAccSet(TLinkData& link, const NewAccSetParams& params);
