/*
 * Carries out the operator's changes to account sets: reading and checking the admin password,
 * moving a list row into or out of the recycle bin through DelFlag, renaming, and purging a
 * database together with its row. Statements go on the account-list connection through
 * RunAccountStatement, and the writing operations refuse with NotConnected while that connection
 * is closed. Rename and purge also act on the UserDB connection, so which database UserDB is on
 * afterwards depends on the call. A default TAccountResult is success; a refusal carries an error
 * kind and, where there is one, the operator's text.
 */
#include "accounts/AccountAdmin.h"

#include "accounts/AccountList.h"
#include "accounts/AccountTexts.h"
#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SystemReasons.h"
#include "dataaccess/SqlQuote.h"

using dataaccess::DbError;

namespace {

// SQL Server's number for a database that cannot be dropped because it is in use.
constexpr int kDatabaseInUse = 3702;

// Shared by recycle and undo. DelFlag 1 moves the row into the recycle bin and 0 lists it again,
// because the list views pick rows by DelFlag 0 or not 0.
TAccountResult SetDelFlag(TLinkData& link, qint32 keyID, int delFlag)
{
    if (!link.AccListDB().isOpen())
        return TAccountResult::Fail(TAccountError::NotConnected, {});
    return RunAccountStatement(
        link.AccListDB(), QStringLiteral(" update AccList set DelFlag=") + QString::number(delFlag)
                              + QStringLiteral(" where KeyID=") + QString::number(keyID));
}

// Confirms after a purge that the row has gone. A query that throws counts as the row still being
// there, so the purge reports a failure rather than a success it could not see.
bool RowExists(TLinkData& link, qint32 keyID)
{
    try {
        return !link.AccListDB()
                    .query(QStringLiteral("select KeyID from AccList where KeyID=")
                           + QString::number(keyID))
                    .isEmpty();
    } catch (const std::exception&) {
        return true;
    }
}

// The list has the new name already; the account set's own option could not be written.
QString OptionsNotRenamed(const QString& reason)
{
    return QStringLiteral("不能读取或修改该账套的账套选项，账套名称只在账套列表中修改了：")
           + ExplainSystemReason(reason);
}

}  // namespace

bool IsCurrentAccountSet(qint32 keyID)
{
    // With CurrentLoginKeyID at 0, only KeyID 0 counts as the open account set.
    return keyID == CurrentLoginKeyID;
}

// A failed read leaves Password empty and Result failed as PasswordUnreadable, with the DbError's
// text or the exception's message. Callers must look at Result first, because an empty Password
// would match an empty entry.
TAdminPasswordLookup LookupAdminPassword(TLinkData& link, const QString& code)
{
    TAdminPasswordLookup lookup;
    try {
        lookup.Password = link.GetAdminPassword(code);
    } catch (const DbError& e) {
        lookup.Result = TAccountResult::Fail(TAccountError::PasswordUnreadable, e.text());
    } catch (const std::exception& e) {
        lookup.Result
            = TAccountResult::Fail(TAccountError::PasswordUnreadable, QString::fromUtf8(e.what()));
    }
    return lookup;
}

bool AdminPasswordMatches(const QString& stored, const QString& typed)
{
    return stored == typed;
}

TAccountResult CheckAdminPassword(TLinkData& link, const QString& code, const QString& typed,
                                  const QString& refusalText)
{
    const TAdminPasswordLookup lookup = LookupAdminPassword(link, code);
    // An unreadable password is passed on unchanged, so it is told apart from a wrong one.
    if (!lookup.Result)
        return lookup.Result;
    if (!AdminPasswordMatches(lookup.Password, typed))
        return TAccountResult::Fail(TAccountError::WrongPassword,
                                    AccountTexts::WrongPassword(refusalText));
    return {};
}

TAccountResult RecycleAccountSet(TLinkData& link, qint32 keyID)
{
    if (IsCurrentAccountSet(keyID))
        return TAccountResult::Fail(TAccountError::CurrentAccountSet,
                                    AccountTexts::CurrentAccountSet);
    return SetDelFlag(link, keyID, 1);
}

TAccountResult UndoRecycle(TLinkData& link, qint32 keyID)
{
    return SetDelFlag(link, keyID, 0);
}

TAccountResult RenameAccountSet(TLinkData& link, qint32 keyID, const QString& code,
                                const QString& newName)
{
    if (!link.AccListDB().isOpen())
        return TAccountResult::Fail(TAccountError::NotConnected, {});
    // The list row is changed first and stays changed. If the user database cannot be reached or
    // its option cannot be saved, the failure returns while AccName already holds the new name.
    const TAccountResult renamed = RunAccountStatement(
        link.AccListDB(), QStringLiteral(" update AccList set AccName='") + SqlEscape(newName)
                              + QStringLiteral("' where KeyID=") + QString::number(keyID));
    if (!renamed)
        return renamed;
    // From here on, UserDB is on the renamed account set, whether or not the option gets saved.
    if (!link.ConnectUserDB(AccountSetDBName(code), false))
        return TAccountResult::Fail(TAccountError::UserDBUnreachable, AccountTexts::ConnectFailed);
    try {
        TOptions options(link.UserDB());
        options.SetValue(QStringLiteral("AccSetName"), newName);
        // Save tells the operator itself when it fails.
        if (!options.Save())
            return TAccountResult::Fail(TAccountError::StatementFailed, {});
    } catch (const DbError& e) {
        return TAccountResult::Fail(TAccountError::StatementFailed, OptionsNotRenamed(e.text()));
    } catch (const std::exception& e) {
        return TAccountResult::Fail(TAccountError::StatementFailed,
                                    OptionsNotRenamed(QString::fromUtf8(e.what())));
    }
    return {};
}

bool HasAccountSetDatabase(TLinkData& link, const QString& code)
{
    // A query that throws answers true, so a database whose state is unknown is treated as still
    // present.
    try {
        return !link.AccListDB()
                    .query(QStringLiteral("select name from master.dbo.sysdatabases where name=")
                           + SqlText(AccountSetDBName(code)))
                    .isEmpty();
    } catch (const std::exception&) {
        return true;
    }
}

TAccountResult PurgeAccountSet(TLinkData& link, qint32 keyID, const QString& code)
{
    if (!link.AccListDB().isOpen())
        return TAccountResult::Fail(TAccountError::NotConnected, {});
    // Our own session on the account set would keep it from being dropped.
    link.UserDB().close();
    const QString dbName = AccountSetDBName(code);
    // Stays 0 unless the drop fails with a DbError, whose number RunAccountStatement stores here.
    int dropError = 0;
    // The exists guard lets a purge whose database is already gone pass this step. The name is
    // escaped once as a string literal and once as a bracketed name.
    const TAccountResult dropped = RunAccountStatement(
        link.AccListDB(),
        QStringLiteral(" if exists (select name from master.dbo.sysdatabases  where name='")
            + SqlEscape(dbName) + QStringLiteral("')") + QStringLiteral(" drop database [")
            + SqlEscapeName(dbName) + QStringLiteral("]"),
        &dropError);
    // Removes the row only when the database is really gone, whatever the drop answered.
    const TAccountResult removed = RunAccountStatement(
        link.AccListDB(),
        QStringLiteral(" if not exists (select name from master.dbo.sysdatabases  where name='")
            + SqlEscape(dbName) + QStringLiteral("')")
            + QStringLiteral(" delete from AccList where KeyID=") + QString::number(keyID));
    // A failed drop is reported first: the database is still there, so the guarded delete has left
    // the row in place.
    if (!dropped) {
        if (dropError == kDatabaseInUse)
            return TAccountResult::Fail(TAccountError::InUse, AccountTexts::PurgeInUse);
        return TAccountResult::Fail(TAccountError::StatementFailed,
                                    AccountTexts::PurgeFailed + dropped.Message);
    }
    if (!removed)
        return TAccountResult::Fail(TAccountError::StatementFailed,
                                    AccountTexts::PurgeFailed + removed.Message);
    // Both statements can succeed while the row stays, because the delete is skipped whenever the
    // database still shows. The row is therefore looked up again.
    if (RowExists(link, keyID))
        return TAccountResult::Fail(TAccountError::StatementFailed, AccountTexts::PurgeFailed);
    return {};
}
