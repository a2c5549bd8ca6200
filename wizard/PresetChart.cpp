/*
 * Builds the read-only query that lists one template chart of accounts (rows of
 * QMXSMPack.dbo.CW_SubTemp with the given SubKind) with its codes re-cut to the chosen level-2 and
 * level-3 lengths, and runs it on a caller's connection. PresetChartQuery fills the three
 * placeholders with plain numbers, and LoadPresetChart sends that text through query and hands
 * back the rows. PresetChartCaption stands apart and only names the viewer window after the chart
 * kind.
 */
#include "wizard/PresetChart.h"

#include "database/ScriptText.h"

namespace {

// Codes re-cut exactly as the chart seeding cuts them.
const char* const kChartScript = "select KeyID,\r\n"
                                 "  substring(Code,1,4)+\r\n"
                                 "  (case when ##Lev2<=3 then substring(Code,5+3-##Lev2,##Lev2)\r\n"
                                 "        else (case when len(Code)>4 then replicate('0',##Lev2-3) "
                                 "else '' end)+\r\n"
                                 "             substring(Code,5,3)\r\n"
                                 "   end)+\r\n"
                                 "  (case when ##Lev3<=3 then substring(Code,8+3-##Lev3,##Lev3)\r\n"
                                 "        else (case when len(Code)>7 then replicate('0',##Lev3-3) "
                                 "else '' end)+\r\n"
                                 "             substring(Code,8,3)\r\n"
                                 "   end) as Code,\r\n"
                                 "  (case when len(Code)=4 then Name\r\n"
                                 "        when len(Code)=7 then '  '+Name\r\n"
                                 "        when len(Code)>7 then '    '+Name\r\n"
                                 "   end) as Name\r\n"
                                 "from QMXSMPack.dbo.CW_SubTemp\r\n"
                                 "where SubKind=##SubKind\r\n"
                                 "order by Code\r\n";

}  // namespace

// Template codes are stored as 4+3+3 characters, and each level's three characters are shortened
// or zero-padded. For example, "1001002" with level-2 length 2 keeps the last two of "002", giving
// "100102". With level-2 length 4, one '0' goes before "002", giving "10010002". A 7-character
// code gets nothing from the level-3 part, because its substrings start past the end.
QString PresetChartQuery(int subKind, int level2Length, int level3Length)
{
    // Only integers go in, so the filled text needs no quoting. None of the three markers is a
    // prefix of another, so the order of replacement does not matter.
    return ReplacePlaceholders(QString::fromUtf8(kChartScript),
                               {{QStringLiteral("##Lev2"), QString::number(level2Length)},
                                {QStringLiteral("##Lev3"), QString::number(level3Length)},
                                {QStringLiteral("##SubKind"), QString::number(subKind)}});
}

QString PresetChartCaption(int subKind)
{
    // Kind 0 is named as the 2001 chart, 1 as the small-enterprise chart and 2 as the 2006 chart.
    // Any other kind gets the bare caption.
    switch (subKind) {
    case 0:
        return QStringLiteral("查看预设科目--2001企业会计制度科目");
    case 1:
        return QStringLiteral("查看预设科目--小企业会计制度科目");
    case 2:
        return QStringLiteral("查看预设科目--2006企业会计制度科目");
    default:
        return QStringLiteral("查看预设科目");
    }
}

dataaccess::RowSet LoadPresetChart(dataaccess::Connection& accListDB, int subKind, int level2Length,
                                   int level3Length)
{
    // Nothing is cached, so each call sends the query again and reflects the template as it is
    // now.
    return accListDB.query(PresetChartQuery(subKind, level2Length, level3Length));
}
