// attach CODE: takes a database the attach dialog offers into the list, as its OK button does.
#include "accounts/AccountAttach.h"
#include "cli/Commands.h"

namespace {

int RunAttach(TCliContext& context, const QStringList& args)
{
    const QString& code = args[0];
    const TAttachableRead offered = ReadAttachable(context.Link());
    if (!offered.Result)
        return context.Refuse(offered.Result.Message);
    if (!AttachableCodes(offered.Rows).contains(code))
        return context.Refuse(QStringLiteral("没有可引入的代号为\"") + code
                              + QStringLiteral("\"的账套（见 attachable）。"));
    const TAttachResult result = AttachAccountSet(context.Link(), code);
    if (result.Outcome == TAttachOutcome::Refused)
        return context.Refuse(result.Result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand AttachCommand = {
    "attach", "CODE",    "take a database into the list (see attachable)", TCommandKind::Changes, 1,
    1,        &RunAttach};
