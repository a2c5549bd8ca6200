/*
 * Turns the option words of create into NewAccSetParams. The words are read as OPTION VALUE pairs,
 * and a table maps each option to a setter that checks its value, writes the field and answers an
 * error text, empty on success. ParseCreateOptions resets the parameters to their defaults, stops
 * at the first problem, then requires the three identifying options. It then fills in a default
 * tax rate from the taxpayer kind when none was given. A repeated option simply overwrites the
 * earlier value.
 */
#include "cli/CreateOptions.h"

#include <QHash>

namespace {

using Setter = QString (*)(const QString& value, NewAccSetParams& params);

// Only "0" or "1" are accepted; for any other text, `on` is left unchanged and the problem is
// answered.
QString Flag(const QString& value, bool& on)
{
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        return QStringLiteral("expected 0 or 1, not ") + value;
    on = value == QLatin1String("1");
    return {};
}

// Built once; the lookup is exact, so for example " 2013" with a space is rejected.
QString SetChart(const QString& value, NewAccSetParams& p)
{
    static const QHash<QString, ChartChoice> charts {
        {QStringLiteral("2001"), ChartChoice::Chart2001},
        {QStringLiteral("2006"), ChartChoice::Chart2006},
        {QStringLiteral("2013"), ChartChoice::Chart2013}};
    if (!charts.contains(value))
        return QStringLiteral("--chart takes 2001, 2006 or 2013");
    p.Chart = charts.value(value);
    return {};
}

QString SetTraderMode(const QString& value, NewAccSetParams& p)
{
    bool on = false;
    if (QString problem = Flag(value, on); !problem.isEmpty())
        return QStringLiteral("--trader-mode: ") + problem;
    // A value of 1 keeps partners as an auxiliary ledger; 0 keeps them as sub-accounts.
    p.TraderMode = on ? TraderSubjectMode::AuxiliaryLedger : TraderSubjectMode::SubAccounts;
    return {};
}

QString SetLengths(const QString& value, NewAccSetParams& p)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // Between 2 and kLevelCount numbers are accepted. Levels beyond those given keep the default
    // values from the reset parameters.
    if (parts.size() < 2 || parts.size() > kLevelCount)
        return QStringLiteral("--lengths takes 2 to 6 numbers, the first 4");
    for (int level = 0; level < parts.size(); ++level) {
        bool ok = false;
        const int length = parts[level].trimmed().toInt(&ok);
        // Index 0 is level 1, which must equal kLevel1Length; the other levels must lie between
        // kMinLevelLength and kMaxLevelLength.
        const bool fits = level == 0 ? length == kLevel1Length
                                     : length >= kMinLevelLength && length <= kMaxLevelLength;
        if (!ok || !fits)
            return QStringLiteral("--lengths: level 1 is 4, the others 2 to 5");
        // For example, "4,3,3" writes 4, 3 and 3 into levels 1 to 3. Values before a bad level are
        // already written, but the parse then fails anyway.
        p.LevelLengths[level] = length;
    }
    return {};
}

QString SetVoucherWords(const QString& value, NewAccSetParams& p)
{
    bool ok = false;
    const int group = value.toInt(&ok);
    // Only the groups 0 to 3 are accepted; any other number or text is rejected.
    if (!ok || group < 0 || group > 3)
        return QStringLiteral("--voucher-words takes 0, 1, 2 or 3");
    p.VoucherWordGroup = group;
    return {};
}

QString SetClearPL(const QString& value, NewAccSetParams& p)
{
    bool on = false;
    if (QString problem = Flag(value, on); !problem.isEmpty())
        return QStringLiteral("--clear-pl: ") + problem;
    // A value of 1 gives BySheet and 0 gives ByAccounts.
    p.ClearPL = on ? ClearPLKind::BySheet : ClearPLKind::ByAccounts;
    return {};
}

QString SetTaxpayer(const QString& value, NewAccSetParams& p)
{
    if (value != QLatin1String("general") && value != QLatin1String("small"))
        return QStringLiteral("--taxpayer takes general or small");
    // The words are exact and case-sensitive.
    p.Taxpayer = value == QLatin1String("general") ? TaxpayerKind::General : TaxpayerKind::Small;
    return {};
}

QString SetBind(const QString& value, NewAccSetParams& p)
{
    bool on = false;
    if (QString problem = Flag(value, on); !problem.isEmpty())
        return QStringLiteral("--bind: ") + problem;
    // A value of 1 gives Combined and 0 gives Separate.
    p.Use = on ? TradeFinanceUse::Combined : TradeFinanceUse::Separate;
    return {};
}

QString SetStart(const QString& value, NewAccSetParams& p)
{
    // For example, "2024-03" gives year 2024 and month 3, while "2024-3-1" has three parts and
    // fails. parts.value answers empty for a missing part, so "2024" fails the number check rather
    // than indexing past the end.
    const QStringList parts = value.split(QLatin1Char('-'));
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts.value(0).toInt(&yearOk);
    const int month = parts.value(1).toInt(&monthOk);
    if (parts.size() != 2 || !yearOk || !monthOk || year < 2000 || year > 2200 || month < 1
        || month > 12)
        return QStringLiteral("--start takes YYYY-MM, year 2000 to 2200");
    p.StartYear = year;
    p.StartMonth = month;
    return {};
}

QString* CorpField(const QString& key, CorpInfo& corp)
{
    // Keys are compared in lower case after an optional "corp" prefix is removed, so "CorpTaxNo",
    // "taxno" and "TAXNO" all reach TaxNo.
    QString name = key.toLower();
    if (name.startsWith(QLatin1String("corp")))
        name = name.mid(4);
    // The table is rebuilt on every call because its pointers aim into this particular corp; an
    // unknown key answers nullptr.
    const QHash<QString, QString*> fields {{QStringLiteral("legalrep"), &corp.LegalRep},
                                           {QStringLiteral("bankaccno"), &corp.BankAccNo},
                                           {QStringLiteral("organizationno"), &corp.OrganizationNo},
                                           {QStringLiteral("taxno"), &corp.TaxNo},
                                           {QStringLiteral("linkman"), &corp.Linkman},
                                           {QStringLiteral("tel"), &corp.Tel},
                                           {QStringLiteral("fax"), &corp.Fax},
                                           {QStringLiteral("zip"), &corp.Zip},
                                           {QStringLiteral("address"), &corp.Address},
                                           {QStringLiteral("email"), &corp.EMail},
                                           {QStringLiteral("url"), &corp.URL}};
    return fields.value(name, nullptr);
}

QString SetCorp(const QString& value, NewAccSetParams& p)
{
    // `equals > 0` demands a non-empty key, so "=x" and text without '=' are rejected. Only the
    // first '=' splits, so the value may contain '=' or be empty.
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    QString* field = equals > 0 ? CorpField(value.left(equals), p.Corp) : nullptr;
    if (!field)
        return QStringLiteral("--corp takes KEY=VALUE, KEY one of LegalRep BankAccNo "
                              "OrganizationNo TaxNo Linkman Tel Fax Zip Address EMail URL");
    *field = value.mid(equals + 1);
    return {};
}

const QHash<QString, Setter>& Setters()
{
    // Built once. The lambdas capture nothing, so they convert to Setter pointers; they accept any
    // text, including empty text, which the page checks judge later.
    static const QHash<QString, Setter> setters {
        {QStringLiteral("--code"),
         [](const QString& v, NewAccSetParams& p) {
             p.Code = v;
             return QString();
         }},
        {QStringLiteral("--name"),
         [](const QString& v, NewAccSetParams& p) {
             p.Name = v;
             return QString();
         }},
        {QStringLiteral("--corp-name"),
         [](const QString& v, NewAccSetParams& p) {
             p.Corp.Name = v;
             return QString();
         }},
        {QStringLiteral("--chart"), &SetChart},
        {QStringLiteral("--trader-mode"), &SetTraderMode},
        {QStringLiteral("--lengths"), &SetLengths},
        {QStringLiteral("--voucher-words"), &SetVoucherWords},
        {QStringLiteral("--clear-pl"), &SetClearPL},
        {QStringLiteral("--taxpayer"), &SetTaxpayer},
        {QStringLiteral("--tax-rate"),
         [](const QString& v, NewAccSetParams& p) {
             p.TaxRate = v;
             return QString();
         }},
        {QStringLiteral("--bind"), &SetBind},
        {QStringLiteral("--start"), &SetStart},
        {QStringLiteral("--copy-from"),
         [](const QString& v, NewAccSetParams& p) {
             p.CopyFromCode = v;
             return QString();
         }},
        {QStringLiteral("--corp"), &SetCorp},
    };
    return setters;
}

}  // namespace

QString CreateOptionsHelp()
{
    return QStringLiteral(
        "  --code C --name N --corp-name NAME   required\n"
        "  --chart 2001|2006|2013               preset chart (2013)\n"
        "  --trader-mode 0|1                    1: partners as an auxiliary ledger (0)\n"
        "  --lengths 4,3,3,3,3,3                code length per level (levels 2-6: 2 to 5)\n"
        "  --voucher-words 0..3                 记 / 收付转 / 现银转 / 现收现付银收银付转 (0)\n"
        "  --clear-pl 0|1                       1: 表结法 (0: 账结法)\n"
        "  --taxpayer general|small             (general)\n"
        "  --tax-rate R                         (17 for general, 6 for small taxpayers)\n"
        "  --bind 0|1                           trade and bookkeeping used together (1)\n"
        "  --start YYYY-MM                      first month of the books (this month)\n"
        "  --copy-from CODE                     take the base data of a listed account set\n"
        "  --corp KEY=VALUE                     company data: LegalRep BankAccNo OrganizationNo\n"
        "                                       TaxNo Linkman Tel Fax Zip Address EMail URL\n");
}

// Words are taken two at a time. For example, ["--code", "01", "--name"] answers "--name needs a
// value", and an unknown option is reported before its value is looked for.
QString ParseCreateOptions(const QStringList& args, NewAccSetParams& params)
{
    // The reset keeps values from an earlier use of params from leaking into this one.
    params = NewAccSetParams();
    QStringList given;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString& option = args[i];
        const Setter setter = Setters().value(option, nullptr);
        if (!setter)
            return QStringLiteral("unknown option: ") + option;
        if (i + 1 >= args.size())
            return option + QStringLiteral(" needs a value");
        if (QString problem = setter(args[i + 1], params); !problem.isEmpty())
            return problem;
        // Only the names are recorded, to check later that the required options were given; a
        // duplicate is allowed.
        given << option;
    }
    // Given but empty is for the page checks, with their texts.
    for (const char* required : {"--code", "--name", "--corp-name"}) {
        if (!given.contains(QLatin1String(required)))
            return QStringLiteral("--code, --name and --corp-name are required");
    }
    // The default is applied after every option has been read, so it follows --taxpayer wherever
    // that option appears.
    if (!given.contains(QLatin1String("--tax-rate")))
        params.TaxRate = DefaultTaxRate(params.Taxpayer);
    return {};
}
