#pragma once
// The checks the wizard makes before it leaves a page forwards, as plain functions: the
// window, the command line and the tests share them and their texts.
#include "accounts/AccountCode.h"
#include "wizard/NewAccSetParams.h"

#include <QString>
#include <functional>

class TLinkData;

// The wizard's pages in their order (edition 51 shows all seven).
enum class WizardPage { Welcome = 1, AccParam, CorpInfo, Subject, Voucher, ClearPL, Create };

// The control that takes the focus after a failed check.
enum class WizardField { None, DBName, AccName, Password, TaxRate, CorpName };

struct TStepCheck {
    bool Passed = true;
    QString Message;
    WizardField Focus = WizardField::None;
    explicit operator bool() const { return Passed; }
};

// Whether a code is already taken: by a row of the account list (the recycle bin
// included), or by a database of that name in the instance.
struct CodeUsage {
    std::function<bool(const QString& code)> Listed;
    std::function<bool(const QString& code)> DatabaseExists;
};

// Asks the account-list connection; a query that fails counts as "not taken", and so does a
// database a creation cut short left behind (the next creation clears it).
CodeUsage CodeUsageOn(TLinkData& link);

TStepCheck CheckAccParamPage(const NewAccSetParams& params, const CodeUsage& usage);
TStepCheck CheckCorpInfoPage(const NewAccSetParams& params);
TStepCheck CheckSubjectPage(const NewAccSetParams& params);
// The rules of the given page; pages without rules pass.
TStepCheck CheckPage(WizardPage page, const NewAccSetParams& params, const CodeUsage& usage);

// The tax rate as a number when it reads as one in the system's or the C number format.
bool ParseTaxRate(const QString& text, double& rate);
