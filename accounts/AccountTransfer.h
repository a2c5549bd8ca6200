#pragma once
// What backup and restore share: the steps they report progress for, their result, the
// folder and the temporary file they work with.
#include "accounts/OwnFile.h"
#include "accounts/StreamIo.h"

#include <QString>
#include <functional>

class TLinkData;

enum class TTransferStep { Backup, Pack, Verify, Unpack, Restore };

// percent 0..100 of the bytes of the step.
using TTransferProgressFn = std::function<void(TTransferStep step, int percent)>;

enum class TTransferError {
    None,
    TargetNotRemovable,  // the chosen container exists and cannot be deleted
    BackupRefused,       // the database did not write the backup
    PackFailed,
    VerifyFailed,      // the container written does not read back whole
    NotOurFile,        // markers or logical name are not this system's
    BadCode,           // a code that breaks the code rule (AccountCode.h)
    ContainerDamaged,  // cut short, bad checksum, unreadable
    NamesUnreadable,   // no logical names in the backup (the operator has been told)
    RestoreRefused,    // the database rejected the restore
    Unreachable,       // restored, but it cannot be opened
    ConnectFailed,     // the account set cannot be opened (the operator has been told)
    CodeTaken,         // the code is in use and the restore may not replace it
    Cancelled,         // the operator stopped at a question: nothing to tell
    PasswordRefused,   // the administrator password of the replaced set was not given
    LookupFailed,      // the account list could not be read
    ListFailed,        // restored, but not brought into the account list
};

struct TTransferResult {
    TTransferError Error = TTransferError::None;
    // What to tell the operator; empty when the operator has been told already.
    QString Message;
    explicit operator bool() const { return Error == TTransferError::None; }
};

// The file name the database writes a backup to and reads one from, in the "Temp" folder.
inline const QString BackupTempName = QStringLiteral("#rk$cw&backup.tmp");

// A file of the operation's own in the "Temp" folder for the database to write a backup to or
// read one from, named after BackupTempName ("#rk$cw&backup-<pid>-<hex>.tmp"): backups and
// restores run side by side (the scheduled ones on a thread of their own). What killed
// operations left there is swept first.
TOwnFile ReserveTransferFile(QString* error = nullptr);

// The program's "Backup" folder, created with its parents; no trailing separator.
QString BackupFolder();

// Turns byte counts of one step into percents, each reported once.
TProgressFn StepProgress(const TTransferProgressFn& progress, TTransferStep step);
