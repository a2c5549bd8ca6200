#pragma once
// A restore as the operator meets it, the same for the window and the command line: the source
// prepared, the names read, the code settled, the administrator password of an account set about
// to be replaced confirmed, the restore, the listing. Questions go through the prompter and long
// steps show the please-wait window, so each front-end only shows what the flow answers.
#include "accounts/AccountRestore.h"

// What happens when the code is taken (listed or in the recycle bin).
enum class TOverwritePolicy {
    Ask,     // replace (with the password), type another code, or stop
    Allow,   // replace, with the password
    Refuse,  // stop with CodeTaken
};

struct TRestoreRequest {
    QString File;  // a container (.cwz) or a plain backup
    QString Code;  // empty: the code inside the backup
    TOverwritePolicy Overwrite = TOverwritePolicy::Ask;
    TTransferProgressFn Progress;
};

struct TRestoreOutcome {
    TTransferResult Result;  // Message empty when the operator has been told already
    QString Code;            // the code restored, or the taken code of CodeTaken
    TListing Listing = TListing::Added;
};

TRestoreOutcome RunRestoreFlow(TLinkData& link, const TRestoreRequest& request);
