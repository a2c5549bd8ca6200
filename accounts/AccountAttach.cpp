/*
 * Brings account-set databases that have no listed row back into the account list. ReadAttachable
 * runs AttachableListQuery to find QMXSM_ databases whose code has no row with DelFlag 0, and
 * AttachableCodes turns that result into codes. AttachAccountSet then does one of two things. If
 * rows already hold the code, it lists them again. If none does, it opens the database on UserDB,
 * reads its AccSetName option and inserts a row under the next KeyID.
 */
#include "accounts/AccountAttach.h"

#include "accounts/AccountList.h"
#include "accounts/AccountTexts.h"
#include "accounts/CreationMarker.h"
#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SqlHelpers.h"
#include "dataaccess/SqlQuote.h"

#include <QFile>

using dataaccess::DbError;

namespace {

// Outcome keeps its default Refused, and AccName stays empty.
TAttachResult Refused(TAccountError error, const QString& message)
{
    TAttachResult result;
    result.Result = TAccountResult::Fail(error, message);
    return result;
}

}  // namespace

QString AttachableListQuery()
{
    // substring from position 7 drops the six-character prefix, so QMXSM_A01 gives A01. [_] makes
    // the underscore literal in LIKE, which is why QMXSMAccList itself is not matched, and
    // Len(name)>6 leaves out a bare prefix.
    return QStringLiteral("select *\r\n"
                          "from\r\n"
                          "(\r\n"
                          "  select substring(name,7,64) as DBName\r\n"
                          "  from master..sysdatabases\r\n"
                          "  where name like 'QMXSM[_]%' and Len(name)>6\r\n"
                          ") as VA\r\n"
                          "where DBName not in (select DBName from QMXSMAccList..AccList where "
                          "DelFlag=0)\r\n"
                          "order by DBName\r\n"
                          "\r\n");
}

TAttachableRead ReadAttachable(TLinkData& link)
{
    TAttachableRead read;
    if (!link.AccListDB().isOpen()) {
        read.Result = TAccountResult::Fail(TAccountError::NotConnected, {});
        return read;
    }
    try {
        read.Rows = link.AccListDB().query(AttachableListQuery());
    } catch (const DbError& e) {
        read.Result = TAccountResult::Fail(TAccountError::StatementFailed, e.text());
    }
    return read;
}

QStringList AttachableCodes(const dataaccess::RowSet& rows)
{
    QStringList codes;
    for (int i = 0; i < rows.rowCount(); ++i)
        codes << rows.fieldText(i, QStringLiteral("DBName"));
    return codes;
}

TAttachResult AttachAccountSet(TLinkData& link, const QString& code)
{
    if (!link.AccListDB().isOpen())
        return Refused(TAccountError::NotConnected, {});
    const int rows
        = QueryCount(link.AccListDB(), QStringLiteral("select count(*) from AccList where DBName='")
                                           + SqlEscape(code) + QStringLiteral("'"));
    // Every row with this code, listed or recycled, gets DelFlag 0, and no password or option is
    // read.
    if (rows >= 1) {
        TAttachResult result;
        result.Result = RunAccountStatement(
            link.AccListDB(), QStringLiteral(" update AccList set DelFlag=0 where DBName='")
                                  + SqlEscape(code) + QStringLiteral("'"));
        result.Outcome = result.Result ? TAttachOutcome::TakenBack : TAttachOutcome::Refused;
        // The creation marker is removed only once the row is listed again.
        if (result.Result)
            QFile::remove(
                CreationMarkerPathOf(AccountSetDBName(code)));  // listed: no half-made one
        return result;
    }
    // A creation cut short leaves a database that only looks whole; the next creation with
    // this code clears it.
    if (QFile::exists(CreationMarkerPathOf(AccountSetDBName(code))))
        return Refused(TAccountError::NotAccountSet, AccountTexts::CreationCutShort);
    if (!link.ConnectUserDB(AccountSetDBName(code), false))
        return Refused(TAccountError::UserDBUnreachable, AccountTexts::NotAccountSet);
    try {
        TOptions options(link.UserDB());
        const QString name = options.GetValue(QStringLiteral("AccSetName"), QString());
        // A database without an AccSetName option is not taken for an account set.
        if (name.isEmpty())
            return Refused(TAccountError::NotAccountSet, AccountTexts::NotAccountSet);
        const TAccountResult added = RunAccountStatement(
            link.AccListDB(), AccListInsertStatement(NextAccListKeyID(link), code, name));
        if (!added)
            return Refused(TAccountError::StatementFailed, added.Message);
        TAttachResult result;
        result.Outcome = TAttachOutcome::Added;
        result.AccName = name;
        return result;
    } catch (const std::exception&) {
        return Refused(TAccountError::NotAccountSet, AccountTexts::NotAccountSet);
    }
}
