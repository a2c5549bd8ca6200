// rename CODE NAME: the list's name and the account set's own "AccSetName" option.
#include "accounts/AccountAdmin.h"
#include "accounts/AccountTexts.h"
#include "cli/Commands.h"

namespace {

// An empty NAME is a usage error and is caught before the list is read. The row found for CODE
// then gives RenameAccountSet both its KeyID and its DBName.
int RunRename(TCliContext& context, const QStringList& args)
{
    const QString& newName = args[1];
    if (newName.isEmpty())
        return context.Usage(RenameCommand, QStringLiteral("NAME must not be empty"));
    const std::optional<TAccListRow> row = context.FindRow(TAccListView::Listed, args[0]);
    if (!row)
        return ExitRefused;
    // The administrator password of that account set, found by its DBName, must be given before
    // anything is renamed.
    if (!context.CheckAdminPassword(row->DBName, AccountTexts::RefuseRename))
        return ExitRefused;
    const TAccountResult result
        = RenameAccountSet(context.Link(), row->KeyID, row->DBName, newName);
    if (!result)
        return context.Refuse(result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand RenameCommand = {
    "rename", "CODE NAME", "rename a listed account set", TCommandKind::Changes, 2, 2, &RunRename};
