#pragma once
// Creation of a new account set: the empty account set restored under the new code, its
// options, administrator password and preset data written, and only then its row in the
// account list. A creation that fails anywhere drops the database it made, so nothing
// half-made is listed and nothing is left in the way of the next try.
#include "wizard/NewAccSetParams.h"

#include <QString>
#include <functional>

class TLinkData;

// The steps in the order they run; a creation runs either the three preset steps or the
// copy of base data.
enum class CreationStep {
    CreateDatabase,
    AdminPassword,
    Options,
    TemplateFiles,
    Privileges,
    BillForms,
    BillTypes,
    VoucherWords,
    Subjects,
    GoodsSubGroups,
    Dictionaries,
    CopyBaseData,
    Reports,
    ListAccSet,
};

// A short name of the step, for progress lines and figures.
QString CreationStepName(CreationStep step);

enum class CopyError {
    None,
    SourceMissing,  // the source account set's database is not there
    SourceUnreadable,
    ChartFailed,
    TableFailed,  // its rows stay as they were
    OptionsFailed,
};

struct TCopyResult {
    CopyError Error = CopyError::None;
    QString Table;    // the table that failed, when one did
    QString Message;  // for the operator
    explicit operator bool() const { return Error == CopyError::None; }
};

using BaseDataCopier = std::function<TCopyResult(TLinkData& link, const NewAccSetParams& params)>;
// The copy of base data from an existing account set that creations use when their hooks
// name none (BaseDataCopy.h unless replaced).
BaseDataCopier& InstalledBaseDataCopier();

struct CreationHooks {
    // Before each step: the step, how many ran before it, how many the creation runs.
    std::function<void(CreationStep step, int done, int total)> Progress;
    // Takes the base data of params.CopyFromCode into the new database (on link.UserDB()).
    // Needed only when a copy is asked for; the installed copier when empty.
    BaseDataCopier CopyBaseData;
    // Shown before the database is made, when set: its data folder and the filled script.
    std::function<void(const QString& dataDir, const QString& script)> Diagnostics;
};

enum class CreationError {
    None,
    DatabaseExists,  // a database of that name is there already: never replaced
    DatabaseNotCreated,
    StepFailed,       // a seeding step failed; the new database was dropped again
    CopyUnavailable,  // a copy was asked for and nothing can make it
};

struct TCreationResult {
    CreationError Error = CreationError::None;
    CreationStep FailedStep = CreationStep::CreateDatabase;
    QString Message;  // for the operator; a failed copy adds its reason on a second line
    explicit operator bool() const { return Error == CreationError::None; }
};

// Runs every step on the link's connections. On success UserDB stays open on the new
// database. The page checks are the caller's (StepRules.h).
TCreationResult CreateAccountSet(TLinkData& link, const NewAccSetParams& params,
                                 const CreationHooks& hooks = {});

// The option entries the creation writes, in their order: (name, value).
// The file that marks a creation under way; one left behind names a half-made database that
// the next creation of the same code clears.
QString CreationMarkerPath(const NewAccSetParams& params);
// True when the code's database is such a half-made one: marked and not in the list. The page
// checks let the code through, so the creation can clear what the cut-short one left.
bool LeftByCutShortCreation(TLinkData& link, const QString& code);

QList<QPair<QString, QString>> AccSetOptionEntries(const NewAccSetParams& params);
// The T_Params row: the start date as yyyyMMdd, a form no locale misreads.
QString StartDateStatement(const QDate& startDate);
