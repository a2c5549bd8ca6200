#pragma once
// The client service's side of the scheduled backups: which account sets its log shows in use.
#include "accounts/BackupSchedule.h"

// Asks the log on the pass's own connection; a set whose logins cannot be read counts as busy.
HasClientsFn ClientLoginsInUse();
