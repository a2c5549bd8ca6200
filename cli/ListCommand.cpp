// list: one line per row of the account list, CODE<TAB>NAME<TAB>listed|recycled, in code order.
#include "cli/Commands.h"

namespace {

int RunList(TCliContext& context, const QStringList&)
{
    const TAccListRead read = ReadWholeAccList(context.Link());
    if (!read.Result)
        return context.Refuse(read.Result.Message);
    for (const TAccListRow& row : AccListRows(read.Rows)) {
        context.Out() << row.DBName << '\t' << row.AccName << '\t'
                      << (row.DelFlag == 0 ? "listed" : "recycled") << '\n';
    }
    context.Out().flush();
    return ExitDone;
}

}  // namespace

const TCliCommand ListCommand = {
    "list", "",      "every account set: CODE<TAB>NAME<TAB>listed|recycled", TCommandKind::Reads, 0,
    0,      &RunList};
