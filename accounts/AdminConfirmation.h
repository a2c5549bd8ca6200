#pragma once
// The administrator password of an account set, asked of the operator through the prompter
// before a change: the window shows its dialog, the command line reads the environment or the
// terminal. The rule lives here once for every front-end.
#include "accounts/AccountResult.h"

#include <QString>

class TLinkData;

struct TPasswordQuestion {
    QString Caption;
    QString Prompt;
    QString WrongText;  // the refusal when the typed password does not match
};

// Before a change of the selected account set: the common lead, then refusalText.
TPasswordQuestion ChangeQuestion(const QString& code, const QString& refusalText);
// Before a restore replaces the account set of a taken code.
TPasswordQuestion OverwriteQuestion();

// Looks the password up first (an unreadable one needs no typing), then asks. PasswordUnreadable
// with the database's text, Cancelled without a message, WrongPassword with question.WrongText.
TAccountResult ConfirmAdminPassword(TLinkData& link, const QString& code,
                                    const TPasswordQuestion& question);

// The password while the account set's database is there. A purge cut short after its drop
// leaves a row with no database: a second purge, or a restore over its code, needs no password,
// there being none left to read and nothing left to protect.
TAccountResult ConfirmWhileDatabaseExists(TLinkData& link, const QString& code,
                                          const TPasswordQuestion& question);
// What a purge needs first.
TAccountResult ConfirmPurge(TLinkData& link, const QString& code);
