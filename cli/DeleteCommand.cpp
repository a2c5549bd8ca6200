// delete CODE: into the recycle bin; the database is not touched.
#include "accounts/AccountAdmin.h"
#include "accounts/AccountTexts.h"
#include "cli/Commands.h"

namespace {

// Each step can stop the command: an unknown code, the account set in use now, a wrong
// administrator password for the row's DBName or a failed recycle all return a refusal. Only the
// last step changes anything.
int RunDelete(TCliContext& context, const QStringList& args)
{
    const std::optional<TAccListRow> row = context.FindRow(TAccListView::Listed, args[0]);
    if (!row)
        return ExitRefused;
    if (IsCurrentAccountSet(row->KeyID))
        return context.Refuse(AccountTexts::CurrentAccountSet);
    if (!context.CheckAdminPassword(row->DBName, AccountTexts::RefuseDelete))
        return ExitRefused;
    const TAccountResult result = RecycleAccountSet(context.Link(), row->KeyID);
    if (!result)
        return context.Refuse(result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand DeleteCommand = {
    "delete", "CODE",    "move a listed account set into the recycle bin", TCommandKind::Changes, 1,
    1,        &RunDelete};
