// undo CODE: back from the recycle bin.
#include "accounts/AccountAdmin.h"
#include "accounts/AccountTexts.h"
#include "cli/Commands.h"

namespace {

// The code is looked up among recycled rows only. The administrator password of that account set
// is then required before UndoRecycle takes it back.
int RunUndo(TCliContext& context, const QStringList& args)
{
    const std::optional<TAccListRow> row = context.FindRow(TAccListView::Recycled, args[0]);
    if (!row)
        return ExitRefused;
    if (!context.CheckAdminPassword(row->DBName, AccountTexts::RefuseUndo))
        return ExitRefused;
    const TAccountResult result = UndoRecycle(context.Link(), row->KeyID);
    if (!result)
        return context.Refuse(result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand UndoCommand
    = {"undo", "CODE",  "take an account set back from the recycle bin", TCommandKind::Changes, 1,
       1,      &RunUndo};
