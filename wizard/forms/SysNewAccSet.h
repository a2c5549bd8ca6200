#pragma once
// The new account-set wizard: seven pages (four in the trade edition) that collect the
// parameters page by page, check each page before moving on, and on the last page create
// the account set through the creation operation.
#include "wizard/AccSetCreation.h"
#include "wizard/NewAccSetParams.h"
#include "wizard/StepRules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class TLinkData;
class TRadioGroup;

class TSysNewAccSetForm : public QDialog {
    Q_OBJECT
public:
    // Double-clicks on "账套开始年度：" above this show what the creation is about to do.
    static constexpr int kDiagnosticClicks = 3;

    explicit TSysNewAccSetForm(TLinkData& link, QWidget* parent = nullptr);

    void ShowStep();
    bool CheckStep();

    void btnPriorClick();
    void btnNextClick();
    void btnCancelClick();
    void btnCreateAccSetClick();
    void btnSubjectClick();
    void rbGeneralTaxpayerClick();
    void rbLittleTaxpayerClick();
    void ckbCopyListClick();
    void LabelStartYearDblClick();
    // Escape and the close box: what was entered is dropped only when the operator agrees.
    void reject() override;

    // What the pages hold now.
    NewAccSetParams Params() const;
    int Step() const { return FStep; }
    int StepCount() const { return FStepCount; }
    int DiagClickCount() const { return FDiagClickCount; }
    // The page a step shows: the trade edition's step 4 is the last page.
    WizardPage PageOfStep(int step) const;

    // Replaces the preset chart viewer (TSysSubjectViewForm on the account-list connection).
    using ChartViewer = std::function<void(QWidget* owner, int subKind, int lev2, int lev3)>;
    static void SetPresetChartViewer(ChartViewer viewer);

    QLabel* lblHint;
    QLabel* lblStep;
    QLabel* ImageTitle;
    QTabWidget* pcNewAccWizard;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QPushButton* btnCreateAccSet;
    QPushButton* btnCancel;
    QStatusBar* StatusBarTip;

    QWidget* TabSheetWellcome;
    QLabel* ImageWelcome;

    QWidget* TabSheetAccParam;
    QLineEdit* EditDBName;
    QLineEdit* EditAccName;
    QLineEdit* EditPassword;
    QLineEdit* EditPassword2;
    QRadioButton* rbGeneralTaxpayer;
    QRadioButton* rbLittleTaxpayer;
    QLineEdit* EditTaxRate;
    TRadioGroup* rgYWCWBind;

    QWidget* TabSheetCorpInfo;
    QLineEdit* EditCorpName;
    QLineEdit* EditLegalRep;
    QLineEdit* EditBankAccNo;
    QLineEdit* EditOrganizationNo;
    QLineEdit* EditTaxNo;
    QLineEdit* EditLinkman;
    QLineEdit* EditTel;
    QLineEdit* EditFax;
    QLineEdit* EditZip;
    QLineEdit* EditAddress;
    QLineEdit* EditEMail;
    QLineEdit* EditURL;

    QWidget* TabSheetSubject;
    QComboBox* cmbSubKind;
    QPushButton* btnSubject;
    TRadioGroup* rgTradIsFZHS;
    QSpinBox* SpinEditSub[kLevelCount];

    QWidget* TabSheetVoucher;
    QCheckBox* ckbVouAudiKind;
    TRadioGroup* rgVouWordGroup;

    QWidget* TabSheetClearPL;
    QComboBox* ComboBoxClearPL;
    QListWidget* ListBoxClearPL;

    QWidget* TabSheetCreate;
    QListWidget* ListBox2;
    QLabel* LabelStartYear;
    QSpinBox* SpinEditYear;
    QLabel* LabelStartMonth;
    QSpinBox* SpinEditMonth;
    QCheckBox* ckbCopyList;
    QComboBox* DBLkupEmAccList;

    // The listed account set whose text the lookup shows, or -1: a cleared or retyped
    // lookup chooses nothing.
    int ChosenSourceIndex() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    QWidget* buildWelcomePage();
    QWidget* buildAccParamPage();
    QWidget* buildCorpInfoPage();
    QWidget* buildSubjectPage();
    QWidget* buildVoucherPage();
    QWidget* buildClearPLPage();
    QWidget* buildCreatePage();
    QWidget* buildTitlePanel();
    QWidget* buildButtonPanel();
    void connectHandlers();
    void watchHint(QWidget* edit, const QString& hint);
    QWidget* fieldWidget(WizardField field) const;
    void openAccList();
    void showDiagnostics(const QString& dataDir, const QString& script);
    void showCreationProgress(CreationStep step, int done, int total);
    bool AgreesToCopiedPasswords();

    TLinkData& link_;
    int FStep = 1;
    int FStepCount = 7;
    int FDiagClickCount = 0;
    bool accListOpened_ = false;
    QList<QPair<QWidget*, QString>> hints_;
    NewAccSetParams untouched_;
};

// Opens the wizard modally over owner; true when it ended with a created account set.
bool ShowNewAccSetWizard(QWidget* owner);
