/*
 * Runs the new account-set dialog as a stepped wizard over a tab widget whose tab bar is hidden.
 * FStep counts steps, PageOfStep maps a step to a page, and ShowStep brings that page forward and
 * sets the buttons, labels and focus. Next advances only after CheckStep validates the current
 * page against Params, which reads every page's widgets into one NewAccSetParams; Prior moves back
 * without checks. FormCreate snapshots the defaults so reject can tell whether anything was
 * entered. The create button hands Params to CreateAccountSet with progress and optional
 * diagnostic callbacks.
 */
#include "wizard/forms/SysNewAccSet.h"

#include "accounts/AccountList.h"
#include "common/ProgramValues.h"
#include "common/Prompter.h"
#include "database/LinkDM.h"
#include "wizard/forms/RadioGroup.h"
#include "wizard/forms/SysSubjectView.h"
#include "widgets/FormLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Item-data roles under which each copy-source entry in DBLkupEmAccList keeps its key and its
// database name.
constexpr int kKeyIdRole = Qt::UserRole;
constexpr int kDBNameRole = Qt::UserRole + 1;
// An EditionCode equal to this selects the four-step trade edition.
constexpr int kTradeEdition = 1;

// Shown in the status bar on the finance pages when trade and finance are kept separate.
const QString kFinanceDefaultsHint
    = QStringLiteral("提示：如果不使用本系统的财务部分，财务部分均可以采用默认设置。");

// A function-local static holds the replaceable viewer; while it is empty, btnSubjectClick falls
// back to TSysSubjectViewForm.
TSysNewAccSetForm::ChartViewer& ChartViewerHook()
{
    static TSysNewAccSetForm::ChartViewer viewer;
    return viewer;
}

}  // namespace

void TSysNewAccSetForm::SetPresetChartViewer(ChartViewer viewer)
{
    ChartViewerHook() = std::move(viewer);
}

TSysNewAccSetForm::TSysNewAccSetForm(TLinkData& link, QWidget* parent)
    : QDialog(parent),
      link_(link)
{
    setObjectName(QStringLiteral("SysNewAccSetForm"));
    setWindowTitle(QStringLiteral("新建账套"));
    setFont(SongFontPoints(9));
    QFont font = this->font();
    // 新宋体 is put in front, and the families from SongFontPoints stay behind it as fallbacks.
    font.setFamilies(QStringList {QStringLiteral("新宋体")} + font.families());
    setFont(font);
    setFixedSize(573, 389);

    QWidget* title = buildTitlePanel();
    pcNewAccWizard = new QTabWidget(this);
    pcNewAccWizard->setObjectName(QStringLiteral("pcNewAccWizard"));
    // ShowStep selects tab int(page) - 1, so the pages must be added in WizardPage order; step 1
    // shows tab 0.
    TabSheetWellcome = buildWelcomePage();
    TabSheetAccParam = buildAccParamPage();
    TabSheetCorpInfo = buildCorpInfoPage();
    TabSheetSubject = buildSubjectPage();
    TabSheetVoucher = buildVoucherPage();
    TabSheetClearPL = buildClearPLPage();
    TabSheetCreate = buildCreatePage();
    QWidget* buttons = buildButtonPanel();
    StatusBarTip = new QStatusBar(this);
    StatusBarTip->setObjectName(QStringLiteral("StatusBarTip"));
    StatusBarTip->setSizeGripEnabled(false);
    StatusBarTip->setAutoFillBackground(true);
    QPalette tip = StatusBarTip->palette();
    // The status bar takes the tooltip background colour, and autoFillBackground makes that Window
    // colour actually paint.
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    StatusBarTip->setPalette(tip);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(pcNewAccWizard, 1);
    layout->addWidget(buttons);
    layout->addWidget(StatusBarTip);

    // connectHandlers needs every widget built above. FormCreate runs last so its snapshot of the
    // defaults sees the finished form.
    connectHandlers();
    FormCreate();
    CentreOnScreen(this);
}

void TSysNewAccSetForm::connectHandlers()
{
    connect(btnPrior, &QPushButton::clicked, this, &TSysNewAccSetForm::btnPriorClick);
    connect(btnNext, &QPushButton::clicked, this, &TSysNewAccSetForm::btnNextClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSysNewAccSetForm::btnCancelClick);
    connect(btnCreateAccSet, &QPushButton::clicked, this, &TSysNewAccSetForm::btnCreateAccSetClick);
    connect(btnSubject, &QPushButton::clicked, this, &TSysNewAccSetForm::btnSubjectClick);
    connect(rbGeneralTaxpayer, &QRadioButton::clicked, this,
            &TSysNewAccSetForm::rbGeneralTaxpayerClick);
    connect(rbLittleTaxpayer, &QRadioButton::clicked, this,
            &TSysNewAccSetForm::rbLittleTaxpayerClick);
    connect(ckbCopyList, &QCheckBox::clicked, this, &TSysNewAccSetForm::ckbCopyListClick);
    // QLabel offers no double-click signal, so eventFilter counts the double-clicks.
    LabelStartYear->installEventFilter(this);
    watchHint(EditDBName, QStringLiteral("提示：账套代号将作为创建数据库文件的一部分，在文件命名中"
                                         "不能使用的字符在此也都不能使用。"));
    watchHint(EditPassword, QStringLiteral("提示：每个新建账套都预设有一名管理员，在此可输入新建"
                                           "账套的管理员的口令。"));
    watchHint(EditPassword2, QStringLiteral("提示：\"确认口令\"应当与\"管理员口令\"保持一致，否则"
                                            "您所输入的口令无效。"));
    watchHint(EditCorpName, QStringLiteral("提示：\"单位名称\"就是您单位的名称，将会在单据，报表等"
                                           "需要打印单位名称的地方使用。"));
}

void TSysNewAccSetForm::watchHint(QWidget* edit, const QString& hint)
{
    // eventFilter matches this pair on focus changes: focus in shows the hint and focus out clears
    // the status bar.
    hints_.append({edit, hint});
    edit->installEventFilter(this);
}

void TSysNewAccSetForm::FormCreate()
{
    FDiagClickCount = 0;
    FStep = 1;
    // All seven tabs are counted here; the trade edition then drops three, so 7 - 3 = 4 steps.
    FStepCount = pcNewAccWizard->count();
    // Steps change only through Prior and Next, so the operator cannot jump past CheckStep.
    pcNewAccWizard->tabBar()->hide();
    rgYWCWBind->setVisible(true);
    rgYWCWBind->setItemIndex(0);
    if (EditionCode == kTradeEdition) {
        // The trade edition keeps no books: its fourth and last step is the last page.
        FStepCount -= 3;
        rgYWCWBind->setVisible(false);
        // Index 1 is what Params reads as TradeFinanceUse::Separate.
        rgYWCWBind->setItemIndex(1);
    }
    ShowStep();
    const QDate today = QDate::currentDate();
    SpinEditYear->setValue(today.year());
    SpinEditMonth->setValue(today.month());
    // Captured after every default is set, so reject only asks when the operator changed
    // something.
    untouched_ = Params();
}

WizardPage TSysNewAccSetForm::PageOfStep(int step) const
{
    // Trade steps 1 to 3 are the first three pages, and trade step 4 gives WizardPage::Create. The
    // full edition's step 4 stays WizardPage(4).
    if (EditionCode == kTradeEdition && step > 3)
        return WizardPage::Create;
    return WizardPage(step);
}

void TSysNewAccSetForm::ShowStep()
{
    const WizardPage page = PageOfStep(FStep);
    pcNewAccWizard->setCurrentIndex(int(page) - 1);
    // The hint label repeats the shown tab's title, since the tab bar itself is hidden.
    lblHint->setText(pcNewAccWizard->tabText(pcNewAccWizard->currentIndex()));
    // Reads, for example, 第2步/共4步 on the trade edition's second step.
    lblStep->setText(QStringLiteral("第%1步/共%2步").arg(FStep).arg(FStepCount));
    btnPrior->setEnabled(FStep != 1);
    // On the last step Next is disabled and the create button appears.
    const bool last = FStep == FStepCount;
    btnCreateAccSet->setVisible(last);
    btnNext->setEnabled(!last);
    // Separate use is index 1, which the trade edition always has because FormCreate forces it.
    const bool separate = rgYWCWBind->itemIndex() == 1;
    switch (page) {
    case WizardPage::Welcome:
        break;
    case WizardPage::AccParam:
        EditDBName->setFocus();
        break;
    case WizardPage::CorpInfo:
        EditCorpName->setFocus();
        break;
    case WizardPage::Subject:
        cmbSubKind->setFocus();
        // The trader-subject choice is shown only when trade and finance share books.
        rgTradIsFZHS->setVisible(!separate);
        break;
    case WizardPage::Voucher:
        ckbVouAudiKind->setFocus();
        break;
    case WizardPage::ClearPL:
        ComboBoxClearPL->setFocus();
        break;
    case WizardPage::Create:
        SpinEditYear->setFocus();
        break;
    }
    const bool financePage
        = page == WizardPage::Subject || page == WizardPage::Voucher || page == WizardPage::ClearPL;
    // With separate use the finance pages can keep their defaults, and the status bar says so.
    if (financePage && separate)
        StatusBarTip->showMessage(kFinanceDefaultsHint);
}

QWidget* TSysNewAccSetForm::fieldWidget(WizardField field) const
{
    switch (field) {
    case WizardField::DBName:
        return EditDBName;
    case WizardField::AccName:
        return EditAccName;
    case WizardField::Password:
        return EditPassword;
    case WizardField::TaxRate:
        return EditTaxRate;
    case WizardField::CorpName:
        return EditCorpName;
    case WizardField::None:
        break;
    }
    // None yields nullptr, so CheckStep then moves no focus.
    return nullptr;
}

bool TSysNewAccSetForm::CheckStep()
{
    // Only the page of the current step is checked, against all entered parameters and
    // CodeUsageOn(link_).
    const TStepCheck check = CheckPage(PageOfStep(FStep), Params(), CodeUsageOn(link_));
    if (check)
        return true;
    // The message and the field to focus both come from the failing check.
    ShowInfo(check.Message, QStringLiteral("提示"));
    if (QWidget* field = fieldWidget(check.Focus))
        field->setFocus();
    return false;
}

void TSysNewAccSetForm::btnPriorClick()
{
    if (FStep > 1) {
        --FStep;
        ShowStep();
    }
}

void TSysNewAccSetForm::btnNextClick()
{
    // The FStep bound keeps Next inert on the last step even when called directly. Earlier pages
    // are not rechecked, since Prior skips CheckStep.
    if (FStep < FStepCount && CheckStep()) {
        ++FStep;
        ShowStep();
    }
}

void TSysNewAccSetForm::btnCancelClick()
{
    QDialog::reject();
}

void TSysNewAccSetForm::reject()
{
    // Unchanged parameters close at once; otherwise any answer but Yes keeps the dialog open.
    if (Params() != untouched_
        && AskYesNo(QStringLiteral("您输入的新建账套参数将全部放弃，确实要退出新建账套向导吗？"),
                    QStringLiteral("询问"))
               != Answer::Yes)
        return;
    QDialog::reject();
}

void TSysNewAccSetForm::btnSubjectClick()
{
    const NewAccSetParams params = Params();
    // LevelLengths[1] and [2] go to the viewer as its lev2 and lev3.
    const int subKind = ChartSubKind(params.Chart);
    // A set hook takes over entirely; the preset form is used only while no hook is set.
    if (const ChartViewer& viewer = ChartViewerHook())
        viewer(this, subKind, params.LevelLengths[1], params.LevelLengths[2]);
    else
        TSysSubjectViewForm::ShowModal(link_.AccListDB(), this, subKind, params.LevelLengths[1],
                                       params.LevelLengths[2]);
}

void TSysNewAccSetForm::rbGeneralTaxpayerClick()
{
    // The radio choice overwrites any typed rate with that taxpayer kind's default.
    EditTaxRate->setText(DefaultTaxRate(TaxpayerKind::General));
}

void TSysNewAccSetForm::rbLittleTaxpayerClick()
{
    EditTaxRate->setText(DefaultTaxRate(TaxpayerKind::Small));
}

void TSysNewAccSetForm::ckbCopyListClick()
{
    // The copy sources are read on the first check only; later clicks only show or hide the
    // lookup.
    if (ckbCopyList->isChecked() && !accListOpened_)
        openAccList();
    DBLkupEmAccList->setVisible(ckbCopyList->isChecked());
}

void TSysNewAccSetForm::openAccList()
{
    // Marked before reading, so a failed read is not retried when the box is checked again.
    accListOpened_ = true;
    const TAccListRead read = ReadCopySources(link_);
    // A failed read with an empty message stays silent, and whatever rows came back are still
    // listed.
    if (!read.Result && !read.Result.Message.isEmpty())
        ShowError(read.Result.Message, QStringLiteral("错误"));
    const dataaccess::RowSet& rows = read.Rows;
    for (int row = 0; row < rows.rowCount(); ++row) {
        // Rows with a nonzero DelFlag are left out.
        if (rows.fieldInt(row, QStringLiteral("DelFlag")) != 0)
            continue;
        DBLkupEmAccList->addItem(rows.fieldText(row, QStringLiteral("ListName")));
        // The item just added is the last one, which is where its key and database name are
        // stored.
        const int index = DBLkupEmAccList->count() - 1;
        DBLkupEmAccList->setItemData(index, rows.fieldInt(row, QStringLiteral("KeyID")),
                                     kKeyIdRole);
        DBLkupEmAccList->setItemData(index, rows.fieldText(row, QStringLiteral("DBName")),
                                     kDBNameRole);
    }
    DBLkupEmAccList->setCurrentIndex(-1);  // the source is the operator's choice, never a default
}

int TSysNewAccSetForm::ChosenSourceIndex() const
{
    const QString shown = DBLkupEmAccList->currentText();
    // An empty lookup chooses nothing, even if an item had been picked before.
    if (shown.isEmpty())
        return -1;
    // findText gives the first item with exactly this text, or -1 when none matches; two sources
    // with the same name resolve to the first.
    return DBLkupEmAccList->findText(shown, Qt::MatchExactly);
}

void TSysNewAccSetForm::LabelStartYearDblClick()
{
    // The fourth double-click passes kDiagnosticClicks and turns on diagnostics for the next
    // creation.
    ++FDiagClickCount;
}

bool TSysNewAccSetForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LabelStartYear && event->type() == QEvent::MouseButtonDblClick) {
        LabelStartYearDblClick();
        // The double-click is consumed here and goes no further.
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Every pair registered for the watched widget is applied: focus in shows its hint and
        // focus out clears the bar.
        for (const auto& [edit, hint] : hints_) {
            if (watched != edit)
                continue;
            if (event->type() == QEvent::FocusIn)
                StatusBarTip->showMessage(hint);
            else
                StatusBarTip->clearMessage();
        }
    }
    // Focus events are only observed and still reach the base filter.
    return QDialog::eventFilter(watched, event);
}

NewAccSetParams TSysNewAccSetForm::Params() const
{
    NewAccSetParams p;
    p.Code = EditDBName->text();
    p.Name = EditAccName->text();
    p.Password = EditPassword->text();
    p.PasswordConfirm = EditPassword2->text();
    p.Taxpayer = rbGeneralTaxpayer->isChecked() ? TaxpayerKind::General : TaxpayerKind::Small;
    p.TaxRate = EditTaxRate->text();
    p.Use = rgYWCWBind->itemIndex() == 0 ? TradeFinanceUse::Combined : TradeFinanceUse::Separate;
    p.Corp = {EditCorpName->text(),
              EditLegalRep->text(),
              EditTaxNo->text(),
              EditLinkman->text(),
              EditTel->text(),
              EditFax->text(),
              EditZip->text(),
              EditAddress->text(),
              EditEMail->text(),
              EditURL->text(),
              EditOrganizationNo->text(),
              EditBankAccNo->text()};
    // Clamped to 0..2: no selection (-1) reads as the first chart, and any index above 2 reads as
    // the third.
    p.Chart = ChartChoice(qBound(0, cmbSubKind->currentIndex(), 2));
    // Only index 1 picks auxiliary ledgers; 0 or no selection picks sub-accounts.
    p.TraderMode = rgTradIsFZHS->itemIndex() == 1 ? TraderSubjectMode::AuxiliaryLedger
                                                  : TraderSubjectMode::SubAccounts;
    for (int level = 0; level < kLevelCount; ++level)
        p.LevelLengths[level] = SpinEditSub[level]->value();
    p.Audit = ckbVouAudiKind->isChecked() ? VoucherAudit::DifferentOperators
                                          : VoucherAudit::SameOperatorAllowed;
    // No selection (-1) is read as group 0.
    p.VoucherWordGroup = qMax(0, rgVouWordGroup->itemIndex());
    p.ClearPL
        = ComboBoxClearPL->currentIndex() == 1 ? ClearPLKind::BySheet : ClearPLKind::ByAccounts;
    p.StartYear = SpinEditYear->value();
    p.StartMonth = SpinEditMonth->value();
    // The copy is named by the source's database name, not its display text. Nothing is set when
    // the box is unchecked or the lookup chooses nothing.
    if (const int source = ChosenSourceIndex(); ckbCopyList->isChecked() && source >= 0)
        p.CopyFromCode = DBLkupEmAccList->itemData(source, kDBNameRole).toString();
    return p;
}

void TSysNewAccSetForm::showDiagnostics(const QString& dataDir, const QString& script)
{
    ShowInfo(dataDir, QStringLiteral("提示"));
    ViewSQL(script, QString(), 9);
}

void TSysNewAccSetForm::showCreationProgress(CreationStep step, int done, int total)
{
    if (step == CreationStep::CreateDatabase) {
        ShowWaiting(QStringLiteral("正在创建账套数据库，"));
    } else if (step == CreationStep::AdminPassword) {
        CloseWaiting();
        // The database step's waiting box is closed before the initialisation one opens.
        ShowWaiting(QStringLiteral("正在初始化账套数据库，"));
    } else if (step == CreationStep::CopyBaseData) {
        ShowWaiting(QStringLiteral("正在复制基础资料数据，"));
    }
    // Percent of total: 3 of 12 done gives 25, and a zero total shows 0 instead of dividing by
    // zero.
    SetWaitingProgress(total > 0 ? done * 100 / total : 0);
}

void TSysNewAccSetForm::btnCreateAccSetClick()
{
    // Checked before anything is created: a checked copy box needs a listed source.
    if (ckbCopyList->isChecked() && ChosenSourceIndex() < 0) {
        ShowInfo(
            QStringLiteral("当选中\"从现有账套复制所有基础资料数据\"时，必须选择一已有的账套。"),
            QStringLiteral("提示"));
        DBLkupEmAccList->setFocus();
        return;
    }
    // Declining the password warning stops here, before anything is created.
    if (!AgreesToCopiedPasswords())
        return;
    CreationHooks hooks;
    hooks.Progress = [this](CreationStep step, int done, int total) {
        showCreationProgress(step, done, total);
    };
    // More than kDiagnosticClicks double-clicks, so at least four, also route the data directory
    // and script to showDiagnostics.
    if (FDiagClickCount > kDiagnosticClicks) {
        hooks.Diagnostics = [this](const QString& dataDir, const QString& script) {
            showDiagnostics(dataDir, script);
        };
    }
    const TCreationResult result = CreateAccountSet(link_, Params(), hooks);
    // Closed on success and failure alike, since the progress callback may have left a waiting box
    // open.
    CloseWaiting();
    if (!result) {
        ShowInfo(result.Message, QStringLiteral("提示"));
        return;
    }
    ShowInfo(QStringLiteral("数据库创建成功！"), QStringLiteral("提示"));
    // accept bypasses reject's prompt, so exec in ShowNewAccSetWizard returns Accepted.
    accept();
}

// The copy brings the source's operators with their passwords: a typed administrator
// password would silently give way to the copied one.
bool TSysNewAccSetForm::AgreesToCopiedPasswords()
{
    // Without copying, or with an empty password, nothing typed is lost, so no question is asked.
    if (!ckbCopyList->isChecked() || EditPassword->text().isEmpty())
        return true;
    return AskYesNo(QStringLiteral("复制基础资料数据时将同时复制所选账套的所有操作员及其口令，"
                                   "您输入的管理员口令将不被使用。\r\n是否继续创建账套？"),
                    QStringLiteral("询问"))
           == Answer::Yes;
}

bool ShowNewAccSetWizard(QWidget* owner)
{
    // Without link data no wizard is shown and false is returned.
    if (!HasLinkData())
        return false;
    TSysNewAccSetForm form(LinkData(), owner);
    return form.exec() == QDialog::Accepted;
}
