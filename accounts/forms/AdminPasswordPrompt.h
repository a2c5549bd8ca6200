#pragma once
// The window's side of the administrator-password confirmation: what it answers, shown.
#include "accounts/AccountResult.h"

#include <QString>

class TLinkData;

// True when the password was given; otherwise the refusal is shown (none when cancelled).
bool AskAdminPassword(TLinkData& link, const QString& code, const QString& refusalText);

// Shows what a confirmation refused (nothing when cancelled); true when it was given.
bool ShowConfirmation(const TAccountResult& confirmed);
