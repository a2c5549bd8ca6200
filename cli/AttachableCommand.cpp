// attachable: the codes the attach dialog offers, one a line.
#include "accounts/AccountAttach.h"
#include "cli/Commands.h"

namespace {

// A failed read is refused with its message; otherwise each offered code is printed on its own
// line. The arguments are ignored because both counts are 0.
int RunAttachable(TCliContext& context, const QStringList&)
{
    const TAttachableRead read = ReadAttachable(context.Link());
    if (!read.Result)
        return context.Refuse(read.Result.Message);
    for (const QString& code : AttachableCodes(read.Rows))
        context.Out() << code << '\n';
    context.Out().flush();
    return ExitDone;
}

}  // namespace

// As a Reads command it also answers while a server runs on the directory.
const TCliCommand AttachableCommand
    = {"attachable",        "", "the codes of databases that attach would take into the list",
       TCommandKind::Reads, 0,  0,
       &RunAttachable};
