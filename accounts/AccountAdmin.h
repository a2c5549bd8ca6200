#pragma once
// The changes an operator makes to listed and recycled account sets. Each asks nothing and
// shows nothing: the windows and the command line ask for the password and the
// confirmation first, then call these.
#include "accounts/AccountResult.h"

#include <QString>

class TLinkData;

// The KeyID of the account set open in the program. The server opens none, so it is 0.
inline constexpr qint32 CurrentLoginKeyID = 0;
bool IsCurrentAccountSet(qint32 keyID);

struct TAdminPasswordLookup {
    TAccountResult Result;  // PasswordUnreadable with the database's text
    QString Password;
};
TAdminPasswordLookup LookupAdminPassword(TLinkData& link, const QString& code);
// Exact, case-sensitive; an empty entry matches an empty password.
bool AdminPasswordMatches(const QString& stored, const QString& typed);
// Lookup and comparison together: WrongPassword carries the refusal after the common lead.
TAccountResult CheckAdminPassword(TLinkData& link, const QString& code, const QString& typed,
                                  const QString& refusalText);

// Into the recycle bin (DelFlag 1); the database is not touched.
TAccountResult RecycleAccountSet(TLinkData& link, qint32 keyID);
// Back from the recycle bin (DelFlag 0).
TAccountResult UndoRecycle(TLinkData& link, qint32 keyID);
// AccName in the list, then the account set's own "AccSetName" option. UserDB stays on the
// account set. The name is stored exactly as given.
TAccountResult RenameAccountSet(TLinkData& link, qint32 keyID, const QString& code,
                                const QString& newName);
// False when the instance holds no database for the account set: a purge cut short after its
// drop leaves such a row, which a second purge removes without a password, there being no
// password left to read and nothing left to protect. A query that fails answers true.
bool HasAccountSetDatabase(TLinkData& link, const QString& code);

// Drops the database, then removes the row only when the database is gone. The program's
// own UserDB is closed first so that it does not hold the database. InUse when a session
// still uses it: database and row then stay.
TAccountResult PurgeAccountSet(TLinkData& link, qint32 keyID, const QString& code);
