// purge CODE: delete for good, the database first; the row goes only when the database is gone.
#include "accounts/AccountAdmin.h"
#include "accounts/AdminConfirmation.h"
#include "cli/Commands.h"

namespace {

int RunPurge(TCliContext& context, const QStringList& args)
{
    const std::optional<TAccListRow> row = context.FindRow(TAccListView::Recycled, args[0]);
    if (!row)
        return ExitRefused;
    if (!context.Confirmed(ConfirmPurge(context.Link(), row->DBName)))
        return ExitRefused;
    const TAccountResult result = PurgeAccountSet(context.Link(), row->KeyID, row->DBName);
    if (!result)
        return context.Refuse(result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand PurgeCommand
    = {"purge",
       "CODE",
       "delete a recycled account set for good: its database, then its row",
       TCommandKind::Changes,
       1,
       1,
       &RunPurge};
