#pragma once
// The administrator password of an account set, asked of the operator before a change.
#include <QString>

class TLinkData;

// Looks the password up first (a failure is shown as an error), then asks for it. Cancelled:
// false without a message. Wrong: false, and the common lead with refusalText when that is
// not empty.
bool AskAdminPassword(TLinkData& link, const QString& code, const QString& refusalText);
