/*
 * Cuts named sections out of the wizard's SQL script library, which is loaded once. It fills their
 * placeholders and runs them on the new account set's connection. The builders
 * (CreateAccSetScript, SubjectScript, SubLenStatement, VoucherWordStatements) only return text,
 * while the Init functions send it through ExecuteSQL and report success as a bool. ReportScript
 * is the one builder that reads the database: it inspects CW_Subject, so InitReport only picks the
 * section for the written chart when it runs after InitSubject.
 */
#include "wizard/SeedingSteps.h"

#include "database/LinkDM.h"
#include "database/SqlHelpers.h"
#include "database/ScriptText.h"
#include "scripts/Scripts.h"

#include <vector>

namespace {

// The function-local static loads the library on first use and keeps it for the rest of the
// process. The language makes that first initialisation happen once even across threads.
const QString& Library()
{
    static const QString text = StoredScript(QStringLiteral("NewAccSet.sql"));
    return text;
}

bool RunSection(dataaccess::Connection& userDB, const QString& start, const QString& end)
{
    const QString section = LibrarySection(start, end);
    // A section that comes back blank counts as a failed step rather than as nothing run
    // successfully. The && skips ExecuteSQL in that case.
    return !section.trimmed().isEmpty() && ExecuteSQL(userDB, section);
}

// One voucher word: its code and the word itself, both kept as UTF-8 literals and converted when
// the insert is built.
struct VoucherWord {
    const char* code;
    const char* word;
};

}  // namespace

QString LibrarySection(const QString& startMarker, const QString& endMarker)
{
    return TextBetween(Library(), startMarker, endMarker);
}

QString CreateAccSetScript(const QString& dbName, const QString& mdkFile, const QString& mdfFile,
                           const QString& ldfFile)
{
    // "##DBName" also fills "##DBName_log", whose "_log" stays.
    return FillRestoreTemplate(
        LibrarySection(QStringLiteral("--CreateAccSetA"), QStringLiteral("--CreateAccSetB")),
        {{QStringLiteral("##DBName"), dbName},
         {QStringLiteral("##MDKFile"), mdkFile},
         {QStringLiteral("##MDFFile"), mdfFile},
         {QStringLiteral("##LDFFile"), ldfFile}});
}

// These are the same three numeric placeholders that PresetChartQuery fills, so the same kind and
// lengths give the same substitutions in both texts.
QString SubjectScript(int subKind, int level2Length, int level3Length)
{
    return ReplacePlaceholders(
        LibrarySection(QStringLiteral("--SubjectA"), QStringLiteral("--SubjectB")),
        {{QStringLiteral("##Lev2"), QString::number(level2Length)},
         {QStringLiteral("##Lev3"), QString::number(level3Length)},
         {QStringLiteral("##SubKind"), QString::number(subKind)}});
}

QString SubLenStatement(const std::array<int, kLevelCount>& levelLengths)
{
    QString sql = QStringLiteral(
        " insert into CW_SubLen(KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6) values(1,4");
    // Each inserted value is a running total, and levelLengths[0] is never read. For example, with
    // a level-1 length of 4 and lengths 2,3,2,2,2 for levels 2 to 6, the loop appends
    // 6,9,11,13,15, giving values(1,4,6,9,11,13,15).
    int total = kLevel1Length;
    for (int level = 1; level < kLevelCount; ++level) {
        total += levelLengths[level];
        sql += QLatin1Char(',') + QString::number(total);
    }
    return sql + QLatin1Char(')');
}

QStringList VoucherWordStatements(int group)
{
    // The groups are indexed by the voucher page's radio choice (0 to 3). Codes restart at 0001 in
    // every group.
    static const std::array<std::vector<VoucherWord>, 4> groups {{
        {{"0001", "记"}},
        {{"0001", "收"}, {"0002", "付"}, {"0003", "转"}},
        {{"0001", "现"}, {"0002", "银"}, {"0003", "转"}},
        {{"0001", "现收"}, {"0002", "现付"}, {"0003", "银收"}, {"0004", "银付"}, {"0005", "转"}},
    }};
    QStringList statements;
    // An out-of-range group yields an empty list, which InitVouWord treats as failure.
    if (group < 0 || group >= int(groups.size()))
        return statements;
    // Keys count from 1 within the chosen group, so key n goes with code 000n.
    int key = 1;
    for (const VoucherWord& word : groups[std::size_t(group)]) {
        statements << QStringLiteral(" insert into CW_VouWord(KeyID,Code,Name,Closed)  values(")
                          + QString::number(key++) + QStringLiteral(",'")
                          + QString::fromUtf8(word.code) + QStringLiteral("','")
                          + QString::fromUtf8(word.word) + QStringLiteral("',0)");
    }
    return statements;
}

QString ReportScript(dataaccess::Connection& userDB, ChartChoice chart)
{
    // The chart actually written decides: a 2006 chart has profit-and-loss codes from 6.
    if (QueryCount(userDB, QStringLiteral("select count(*) from CW_Subject where Code like '6%'"))
        >= 1)
        return LibrarySection(QStringLiteral("--ReportC"), QStringLiteral("--ReportD"));
    // The 2013 choice only decides when the database holds no code starting with 6.
    if (chart == ChartChoice::Chart2013)
        return LibrarySection(QStringLiteral("--ReportE"), QStringLiteral("--ReportF"));
    // Reached for any other choice, or for a 2013 choice whose written chart has no 6-codes.
    return LibrarySection(QStringLiteral("--ReportA"), QStringLiteral("--ReportB"));
}

bool InitPriv(dataaccess::Connection& userDB)
{
    return RunSection(userDB, QStringLiteral("--Priv_A"), QStringLiteral("--Priv_B"));
}

bool InitBillForm(dataaccess::Connection& userDB)
{
    return RunSection(userDB, QStringLiteral("--BillForm_A"), QStringLiteral("--BillForm_B"));
}

bool InitBillType(dataaccess::Connection& userDB)
{
    return RunSection(userDB, QStringLiteral("--BillType_A"), QStringLiteral("--BillType_B"));
}

bool InitVouWord(dataaccess::Connection& userDB, int group)
{
    const QStringList statements = VoucherWordStatements(group);
    if (statements.isEmpty())
        return false;
    // The inserts run one at a time and stop at the first failure. Rows already inserted are not
    // removed here.
    for (const QString& statement : statements) {
        if (!ExecuteSQL(userDB, statement))
            return false;
    }
    return true;
}

bool InitSubject(dataaccess::Connection& userDB, const NewAccSetParams& params)
{
    // The chart goes in first, since the BoTrader update below changes rows it writes. Only the
    // level-2 and level-3 lengths shape the chart text; deeper levels are recorded only in
    // CW_SubLen.
    if (!ExecuteSQL(userDB, SubjectScript(ChartSubKind(params.Chart), params.LevelLengths[1],
                                          params.LevelLengths[2])))
        return false;
    if (!ExecuteSQL(userDB, SubLenStatement(params.LevelLengths)))
        return false;
    // In auxiliary-ledger mode, the subjects whose HoldSub is in the listed set are flagged with
    // BoTrader=1. In the other mode this step adds nothing.
    if (params.TraderMode == TraderSubjectMode::AuxiliaryLedger)
        return ExecuteSQL(userDB, QStringLiteral(" update CW_Subject set BoTrader=1  where HoldSub "
                                                 "in (1131,1151,2121,2131)"));
    return true;
}

bool InitGoodsSubGp(dataaccess::Connection& userDB, ChartChoice chart)
{
    // Only Chart2001 takes the 2001 goods section. Every other choice, 2013 included, takes the
    // 2006 one.
    if (chart == ChartChoice::Chart2001)
        return RunSection(userDB, QStringLiteral("--GdSubGp2001_A"),
                          QStringLiteral("--GdSubGp2001_B"));
    return RunSection(userDB, QStringLiteral("--GdSubGp2006_A"), QStringLiteral("--GdSubGp2006_B"));
}

bool InitDict(dataaccess::Connection& userDB)
{
    return RunSection(userDB, QStringLiteral("--Dict_A"), QStringLiteral("--Dict_B"));
}

bool InitReport(dataaccess::Connection& userDB, ChartChoice chart)
{
    const QString section = ReportScript(userDB, chart);
    // This uses the same blank-is-failure rule as RunSection, but the section is chosen at run
    // time by what CW_Subject holds.
    return !section.trimmed().isEmpty() && ExecuteSQL(userDB, section);
}
