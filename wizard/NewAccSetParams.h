#pragma once
// What the new account-set wizard collects, page by page: one plain record shared by the
// window, the command line and the tests.
#include <QDate>
#include <QString>

#include <array>

enum class TaxpayerKind { General, Small };
// Whether the trade part and the bookkeeping part are used together (option YWCWBind).
enum class TradeFinanceUse { Combined, Separate };
// How trading partners hang under the receivable and payable control accounts.
enum class TraderSubjectMode { SubAccounts, AuxiliaryLedger };
enum class ClearPLKind { ByAccounts, BySheet };
// Maker and auditor of a voucher may be one operator, or must differ.
enum class VoucherAudit { SameOperatorAllowed, DifferentOperators };

// Preset charts by their place in the wizard's list.
enum class ChartChoice { Chart2001, Chart2006, Chart2013 };

// The chart kind (SubKind) under which the template keeps a chart.
int ChartSubKind(ChartChoice chart);

// Rate the wizard proposes for a taxpayer kind.
QString DefaultTaxRate(TaxpayerKind kind);

inline constexpr int kLevelCount = 6;
inline constexpr int kLevel1Length = 4;
inline constexpr int kMinLevelLength = 2;
inline constexpr int kMaxLevelLength = 5;
inline constexpr int kDefaultLevelLength = 3;

struct CorpInfo {
    QString Name;
    QString LegalRep;
    QString TaxNo;
    QString Linkman;
    QString Tel;
    QString Fax;
    QString Zip;
    QString Address;
    QString EMail;
    QString URL;
    QString OrganizationNo;
    QString BankAccNo;

    bool operator==(const CorpInfo&) const = default;
};

struct NewAccSetParams {
    // Step 2
    QString Code;
    QString Name;
    QString Password;
    QString PasswordConfirm;
    TaxpayerKind Taxpayer = TaxpayerKind::General;
    QString TaxRate = DefaultTaxRate(TaxpayerKind::General);
    TradeFinanceUse Use = TradeFinanceUse::Combined;
    // Step 3
    CorpInfo Corp;
    // Step 4
    ChartChoice Chart = ChartChoice::Chart2013;
    TraderSubjectMode TraderMode = TraderSubjectMode::SubAccounts;
    // Level 1 is always 4 long.
    std::array<int, kLevelCount> LevelLengths {kLevel1Length,       kDefaultLevelLength,
                                               kDefaultLevelLength, kDefaultLevelLength,
                                               kDefaultLevelLength, kDefaultLevelLength};
    // Step 5
    VoucherAudit Audit = VoucherAudit::SameOperatorAllowed;
    int VoucherWordGroup = 0;  // 0..3, the wizard's list position
    // Step 6
    ClearPLKind ClearPL = ClearPLKind::ByAccounts;
    // Step 7: the first day of StartMonth in StartYear opens the books.
    int StartYear = QDate::currentDate().year();
    int StartMonth = QDate::currentDate().month();
    // Code of an existing account set whose base data the new one takes; empty for the
    // template's presets.
    QString CopyFromCode;

    QString DatabaseName() const { return QStringLiteral("QMXSM_") + Code; }
    QDate StartDate() const { return QDate(StartYear, StartMonth, 1); }
    bool CopiesBaseData() const { return !CopyFromCode.isEmpty(); }
    bool operator==(const NewAccSetParams&) const = default;
};
