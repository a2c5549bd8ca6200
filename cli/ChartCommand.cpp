// chart 2001|2006|2013 [--lengths 4,L2,L3]: the preset chart as a new account set would show
// it, one line per subject, CODE<TAB>NAME<TAB>KEYID, in code order.
#include "cli/Commands.h"
#include "database/LinkDM.h"
#include "wizard/NewAccSetParams.h"
#include "wizard/PresetChart.h"

#include <optional>

namespace {

// Only the three exact year words map to a chart kind, through ChartSubKind; any other text
// answers nothing.
std::optional<int> ChartKindOf(const QString& year)
{
    if (year == QLatin1String("2001"))
        return ChartSubKind(ChartChoice::Chart2001);
    if (year == QLatin1String("2006"))
        return ChartSubKind(ChartChoice::Chart2006);
    if (year == QLatin1String("2013"))
        return ChartSubKind(ChartChoice::Chart2013);
    return std::nullopt;
}

// "4,L2,L3": level 1 is always 4 long.
bool ParseLengths(const QString& text, int& level2, int& level3)
{
    // For example, " 4, 3 ,2" splits into three parts, the first trims to "4", and level2 becomes
    // 3 and level3 becomes 2 if both are within range.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3 || parts[0].trimmed() != QLatin1String("4"))
        return false;
    bool ok2 = false;
    bool ok3 = false;
    level2 = parts[1].trimmed().toInt(&ok2);
    level3 = parts[2].trimmed().toInt(&ok3);
    // Both lengths must lie between kMinLevelLength and kMaxLevelLength inclusive.
    const auto inRange = [](int n) { return n >= kMinLevelLength && n <= kMaxLevelLength; };
    return ok2 && ok3 && inRange(level2) && inRange(level3);
}

int RunChart(TCliContext& context, const QStringList& args)
{
    const std::optional<int> kind = ChartKindOf(args[0]);
    int level2 = kDefaultLevelLength;
    int level3 = kDefaultLevelLength;
    // Only two forms are accepted: the year alone, or the year, "--lengths" and a value; "2013
    // --lengths" with no value has two words and fails.
    bool lengthsOk = args.size() == 1
                     || (args.size() == 3 && args[1] == QLatin1String("--lengths")
                         && ParseLengths(args[2], level2, level3));
    // A bad year and bad lengths get the same refusal, which spells out the usage and the allowed
    // range.
    if (!kind || !lengthsOk)
        return context.Refuse(QStringLiteral("用法：chart 2001|2006|2013 [--lengths 4,L2,L3]"
                                             "（L2、L3 为 %1 到 %2）")
                                  .arg(kMinLevelLength)
                                  .arg(kMaxLevelLength));
    dataaccess::RowSet rows;
    // The preset chart is loaded through the account list connection, and a DbError becomes a
    // refusal with its text instead of escaping.
    try {
        rows = LoadPresetChart(context.Link().AccListDB(), *kind, level2, level3);
    } catch (const dataaccess::DbError& error) {
        return context.Refuse(error.text());
    }
    // Rows are printed in the order the row set holds them, as tab-separated Code, Name and KeyID.
    for (int row = 0; row < rows.rowCount(); ++row) {
        context.Out() << rows.fieldText(row, QStringLiteral("Code")) << '\t'
                      << rows.fieldText(row, QStringLiteral("Name")) << '\t'
                      << rows.fieldText(row, QStringLiteral("KeyID")) << '\n';
    }
    context.Out().flush();
    return ExitDone;
}

}  // namespace

// From one to three words; the finer checks of their form are done in RunChart.
const TCliCommand ChartCommand = {"chart",
                                  "2001|2006|2013 [--lengths 4,L2,L3]",
                                  "a preset chart with the level lengths: CODE<TAB>NAME<TAB>KEYID",
                                  TCommandKind::Reads,
                                  1,
                                  3,
                                  &RunChart};
