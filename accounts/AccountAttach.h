#pragma once
// Taking a database that is in the server but not listed into the account list: a row in
// the recycle bin is listed again, a database without a row gets one when its own options
// name it as an account set.
#include "accounts/AccountResult.h"
#include "dataaccess/Connection.h"

#include <QString>
#include <QStringList>

class TLinkData;

// The attach dialog's list statement, line by line as it is stored.
QString AttachableListQuery();

struct TAttachableRead {
    TAccountResult Result;
    dataaccess::RowSet Rows;  // one column DBName, in code order
};
TAttachableRead ReadAttachable(TLinkData& link);
QStringList AttachableCodes(const dataaccess::RowSet& rows);

enum class TAttachOutcome {
    Refused,    // Result says why
    TakenBack,  // the code's row left the recycle bin; no password asked
    Added,      // a new row named after the database's "AccSetName" option
};

struct TAttachResult {
    TAttachOutcome Outcome = TAttachOutcome::Refused;
    TAccountResult Result;
    QString AccName;  // the name of an added row
};

// UserDB stays on the attached database. UserDBUnreachable (the database does not open)
// and NotAccountSet both carry the refusal text; StatementFailed is an insert or update the
// database refused.
TAttachResult AttachAccountSet(TLinkData& link, const QString& code);
