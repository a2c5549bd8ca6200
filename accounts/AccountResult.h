#pragma once
// What an account-set operation reports: a typed error and the operator-facing text.
#include <QString>

enum class TAccountError {
    None,
    NotConnected,        // the account-list connection is not open
    StatementFailed,     // the database refused a statement; Message holds its text
    PasswordUnreadable,  // the administrator password cannot be looked up
    WrongPassword,
    CurrentAccountSet,  // the account set open in the program cannot be deleted
    InUse,              // a session uses the database, so it was not dropped
    UserDBUnreachable,  // the account set's own database cannot be opened
    NotAccountSet,      // the database does not read as an account set of this system
    NotFound,           // no such row in the account list
    Cancelled,          // the operator gave no answer: nothing to tell
};

struct TAccountResult {
    TAccountError Error = TAccountError::None;
    QString Message;

    explicit operator bool() const { return Error == TAccountError::None; }
    static TAccountResult Fail(TAccountError error, const QString& message)
    {
        return {error, message};
    }
};
