#pragma once
// The account list (table AccList of QMXSMAccList): reading it, the neighbour rule of the
// windows, and adding a row. Every statement goes on the account-list connection.
#include "accounts/AccountResult.h"
#include "dataaccess/Connection.h"

#include <QList>
#include <QString>
#include <optional>

class TLinkData;

// "QMXSM_" + code: the database of an account set.
QString AccountSetDBName(const QString& code);

enum class TAccListView {
    Listed,    // DelFlag 0: the manager's list
    Recycled,  // DelFlag not 0: the recycle bin
};

struct TAccListRow {
    qint32 KeyID = 0;
    QString DBName;  // the code
    QString AccName;
    quint16 DelFlag = 0;
};

// The list statements as the windows send them.
QString AccListQuery(TAccListView view);

struct TAccListRead {
    TAccountResult Result;
    dataaccess::RowSet Rows;  // fields under AccList's column names, in server order
};
TAccListRead ReadAccList(TLinkData& link, TAccListView view);
// Every row, listed and recycled, in code order.
TAccListRead ReadWholeAccList(TLinkData& link);

// The wizard's list of account sets to copy base data from: the listed rows with "ListName"
// (code, a space, name), by the wizard's own statement.
TAccListRead ReadCopySources(TLinkData& link);

// True when a row, listed or recycled, holds this code (as the database compares). A query
// that fails answers false.
bool AccListHasCode(TLinkData& link, const QString& code);

TAccListRow AccListRowAt(const dataaccess::RowSet& rows, int row);
QList<TAccListRow> AccListRows(const dataaccess::RowSet& rows);
// The row with this KeyID, or -1.
int FindAccListRow(const dataaccess::RowSet& rows, qint32 keyID);

// The row of the given view whose code is `code` (letter case ignored, as the database
// compares), or nothing.
std::optional<TAccListRow> FindAccountSet(TLinkData& link, TAccListView view, const QString& code);

// Where the cursor goes when the row at `index` leaves the list: the KeyID of the row after
// it, else of the row before it, else 0.
qint32 NeighbourKeyID(const QList<qint32>& keyIDs, int index);

// The KeyID a new row takes: the largest of the whole table plus one. Throws DbError.
qint32 NextAccListKeyID(TLinkData& link);

// The one insert by which rows enter the list; nothing is sent when the account-list
// connection is not open.
QString AccListInsertStatement(qint32 keyID, const QString& code, const QString& name);
TAccountResult AddAccListRow(TLinkData& link, const QString& code, const QString& name);

// One batch on the connection, "--" comments removed first; the database's refusal comes
// back as StatementFailed with its text (number in *errorNumber when given).
TAccountResult RunAccountStatement(dataaccess::Connection& connection, const QString& sql,
                                   int* errorNumber = nullptr);
