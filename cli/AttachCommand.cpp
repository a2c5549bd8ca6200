// attach CODE: takes a database the attach dialog offers into the list, as its OK button does.
#include "accounts/AccountAttach.h"
#include "cli/Commands.h"

#include <QRegularExpression>

namespace {

int RunAttach(TCliContext& context, const QStringList& args)
{
    const TAttachableRead offered = ReadAttachable(context.Link());
    if (!offered.Result)
        return context.Refuse(offered.Result.Message);
    // Codes compare as the database compares them; the offered spelling is the one used.
    const QStringList codes = AttachableCodes(offered.Rows);
    const qsizetype at = codes.indexOf(
        QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(args[0])),
                           QRegularExpression::CaseInsensitiveOption));
    if (at < 0)
        return context.Refuse(QStringLiteral("没有可引入的代号为\"") + args[0]
                              + QStringLiteral("\"的账套（见 attachable）。"));
    const QString& code = codes[at];
    const TAttachResult result = AttachAccountSet(context.Link(), code);
    if (result.Outcome == TAttachOutcome::Refused)
        return context.Refuse(result.Result.Message);
    return ExitDone;
}

}  // namespace

const TCliCommand AttachCommand = {
    "attach", "CODE",    "take a database into the list (see attachable)", TCommandKind::Changes, 1,
    1,        &RunAttach};
