// The wizard's title panel, button panel and seven pages.
#include "wizard/forms/RadioGroup.h"
#include "wizard/forms/SysNewAccSet.h"
#include "wizard/forms/WizardPictures.h"
#include "widgets/FormLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so creating, naming and
// storing a widget fit in one expression. The title panel's stylesheet selects its widget by one
// of these names.
template <typename T> T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// A maxLength of 0 or less leaves QLineEdit's default limit in place.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength)
{
    auto* edit = Named(new QLineEdit(parent), name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit* MakePasswordEdit(QWidget* parent, const QString& name)
{
    // Password edits are capped at 60 characters and echo stars through ShowPasswordAsStars.
    QLineEdit* edit = MakeEdit(parent, name, 60);
    ShowPasswordAsStars(edit);
    return edit;
}

QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high, int value)
{
    auto* spin = Named(new QSpinBox(parent), name);
    // The range is set before the value because QSpinBox clamps a value into its current range.
    // Under the default 0 to 99 range, a year of 2000 would otherwise end up as 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

QWidget* MakePage(QTabWidget* pages, const QString& name, const QString& title)
{
    auto* page = Named(new QWidget(pages), name);
    // addTab appends, so the tabs appear in the order the build functions are called.
    pages->addTab(page, title);
    return page;
}

QListWidget* MakeNote(QWidget* parent, const QString& name, const QStringList& lines)
{
    auto* list = Named(new QListWidget(parent), name);
    list->addItems(lines);
    // NoSelection turns the list into a read-only block of text. Empty strings in the line list
    // show as blank lines.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

}  // namespace

QWidget* TSysNewAccSetForm::buildTitlePanel()
{
    auto* panel = Named(new QWidget(this), QStringLiteral("PanelTitle"));
    panel->setFixedHeight(57);
    // autoFillBackground together with the id selector paints only the panel white; the labels
    // inside keep their own styles.
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("#PanelTitle { background: white; }"));
    QFont titleFont = SongFontPixels(20);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    lblHint = Named(new QLabel(panel), QStringLiteral("lblHint"));
    lblStep = Named(new QLabel(panel), QStringLiteral("lblStep"));
    // Both title labels share the bold italic Song font and green text.
    for (QLabel* label : {lblHint, lblStep}) {
        label->setFont(titleFont);
        label->setStyleSheet(QStringLiteral("color: green;"));
    }
    ImageTitle = Named(new QLabel(panel), QStringLiteral("ImageTitle"));
    ImageTitle->setFixedSize(48, 48);
    ImageTitle->setPixmap(WizardTitlePicture(48));
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(lblHint);
    layout->addSpacing(24);
    layout->addWidget(lblStep);
    // The stretch pushes the 48-pixel picture to the right edge of the panel.
    layout->addStretch();
    layout->addWidget(ImageTitle);
    return panel;
}

QWidget* TSysNewAccSetForm::buildButtonPanel()
{
    auto* panel = Named(new QWidget(this), QStringLiteral("PanelButtons"));
    panel->setFixedHeight(50);
    btnPrior
        = Named(new QPushButton(QStringLiteral("< 上一步(&P)"), panel), QStringLiteral("btnPrior"));
    btnNext
        = Named(new QPushButton(QStringLiteral("下一步(&N) >"), panel), QStringLiteral("btnNext"));
    btnCreateAccSet = Named(new QPushButton(QStringLiteral("创建账套(&B)"), panel),
                            QStringLiteral("btnCreateAccSet"));
    btnCancel = Named(new QPushButton(QStringLiteral("取消退出(&X)"), panel),
                      QStringLiteral("btnCancel"));
    auto* layout = new QHBoxLayout(panel);
    // The leading stretch right-aligns the four buttons.
    layout->addStretch();
    for (QPushButton* button : {btnPrior, btnNext, btnCreateAccSet, btnCancel}) {
        // With autoDefault off, a button that takes the focus does not become the default button
        // that Enter would press in a dialog.
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    return panel;
}

QWidget* TSysNewAccSetForm::buildWelcomePage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetWellcome"), QStringLiteral("欢迎"));
    ImageWelcome = Named(new QLabel(page), QStringLiteral("ImageWelcome"));
    ImageWelcome->setFixedWidth(160);
    // The pixmap is stretched to the label's fixed 160-pixel width and whatever height the layout
    // gives it.
    ImageWelcome->setScaledContents(true);
    // Drawn at about the size it is shown, so the stretch barely changes it.
    ImageWelcome->setPixmap(WizardWelcomePicture(QSize(160, 260)));
    auto* welcome = Named(new QLabel(QStringLiteral("欢迎使用新建账套向导!"), page),
                          QStringLiteral("LabelWelcome"));
    // The font is asked for by family name; if that family is not installed, Qt substitutes
    // another.
    QFont font(QStringLiteral("华文新魏"));
    font.setPixelSize(29);
    font.setBold(true);
    welcome->setFont(font);
    welcome->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageWelcome);
    // Stretch 1 gives the welcome text all the width left beside the fixed-width picture.
    layout->addWidget(welcome, 1);
    return page;
}

QWidget* TSysNewAccSetForm::buildAccParamPage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetAccParam"), QStringLiteral("账套参数"));
    // The code edit is capped at kMaxCodeLength characters. The name edit is capped at 40.
    EditDBName = MakeEdit(page, QStringLiteral("EditDBName"), kMaxCodeLength);
    EditAccName = MakeEdit(page, QStringLiteral("EditAccName"), 40);
    EditPassword = MakePasswordEdit(page, QStringLiteral("EditPassword"));
    EditPassword2 = MakePasswordEdit(page, QStringLiteral("EditPassword2"));
    auto* taxpayer
        = Named(new QGroupBox(QStringLiteral("纳税性质"), page), QStringLiteral("gbTaxpayer"));
    rbGeneralTaxpayer = Named(new QRadioButton(QStringLiteral("一般纳税人"), taxpayer),
                              QStringLiteral("rbGeneralTaxpayer"));
    rbLittleTaxpayer = Named(new QRadioButton(QStringLiteral("小规模纳税人"), taxpayer),
                             QStringLiteral("rbLittleTaxpayer"));
    // General taxpayer is checked by default, and the rate below is filled in for that same kind
    // so the two start consistent.
    rbGeneralTaxpayer->setChecked(true);
    auto* taxLayout = new QHBoxLayout(taxpayer);
    taxLayout->addWidget(rbGeneralTaxpayer);
    taxLayout->addWidget(rbLittleTaxpayer);
    // The tax rate has no length cap; CheckAccParamPage validates it through ParseTaxRate.
    EditTaxRate = MakeEdit(page, QStringLiteral("EditTaxRate"), 0);
    EditTaxRate->setText(DefaultTaxRate(TaxpayerKind::General));
    rgYWCWBind = Named(new TRadioGroup(QStringLiteral("是否结合使用"),
                                       {QStringLiteral("进销存系统与账务系统结合使用"),
                                        QStringLiteral("进销存系统与账务系统分开使用")},
                                       page),
                       QStringLiteral("rgYWCWBind"));
    // Item 0, combined use with the accounting system, is the default.
    rgYWCWBind->setItemIndex(0);

    auto* rate = new QHBoxLayout;
    rate->addWidget(EditTaxRate);
    // A "%" label follows the edit, so the rate is entered as a percentage.
    rate->addWidget(new QLabel(QStringLiteral("%"), page));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账套代号："), EditDBName);
    form->addRow(QStringLiteral("账套名称："), EditAccName);
    form->addRow(QStringLiteral("管理员口令："), EditPassword);
    form->addRow(QStringLiteral("确认口令："), EditPassword2);
    auto* right = new QVBoxLayout;
    right->addWidget(taxpayer);
    auto* rateForm = new QFormLayout;
    rateForm->addRow(QStringLiteral("增值税税率："), rate);
    right->addLayout(rateForm);
    right->addWidget(rgYWCWBind);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addLayout(right, 1);
    // The tab order is set explicitly: the four edits, both taxpayer radios, the rate, then the
    // first item of rgYWCWBind.
    QWidget::setTabOrder(EditDBName, EditAccName);
    QWidget::setTabOrder(EditAccName, EditPassword);
    QWidget::setTabOrder(EditPassword, EditPassword2);
    QWidget::setTabOrder(EditPassword2, rbGeneralTaxpayer);
    QWidget::setTabOrder(rbGeneralTaxpayer, rbLittleTaxpayer);
    QWidget::setTabOrder(rbLittleTaxpayer, EditTaxRate);
    QWidget::setTabOrder(EditTaxRate, rgYWCWBind->item(0));
    return page;
}

QWidget* TSysNewAccSetForm::buildCorpInfoPage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetCorpInfo"), QStringLiteral("企业信息"));
    EditCorpName = MakeEdit(page, QStringLiteral("EditCorpName"), 40);
    EditLegalRep = MakeEdit(page, QStringLiteral("EditLegalRep"), 20);
    EditTaxNo = MakeEdit(page, QStringLiteral("EditTaxNo"), 20);
    EditLinkman = MakeEdit(page, QStringLiteral("EditLinkman"), 0);
    EditTel = MakeEdit(page, QStringLiteral("EditTel"), 0);
    EditFax = MakeEdit(page, QStringLiteral("EditFax"), 0);
    EditZip = MakeEdit(page, QStringLiteral("EditZip"), 6);
    EditAddress = MakeEdit(page, QStringLiteral("EditAddress"), 64);
    EditEMail = MakeEdit(page, QStringLiteral("EditEMail"), 0);
    EditURL = MakeEdit(page, QStringLiteral("EditURL"), 0);
    EditOrganizationNo = MakeEdit(page, QStringLiteral("EditOrganizationNo"), 20);
    EditBankAccNo = MakeEdit(page, QStringLiteral("EditBankAccNo"), 20);

    auto* grid = new QGridLayout(page);
    // Each logical column takes two grid columns, with the label at column*2 and the edit at
    // column*2+1. For example, add(1,1,…) puts its label in grid column 2 and its edit in column
    // 3. A span of 3 lets a full-width edit cover columns 1 to 3.
    const auto add = [&](int row, int column, const QString& label, QLineEdit* edit, int span) {
        grid->addWidget(new QLabel(label, page), row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1, 1, span);
    };
    add(0, 0, QStringLiteral("单位名称："), EditCorpName, 3);
    add(1, 0, QStringLiteral("法人代表："), EditLegalRep, 1);
    add(1, 1, QStringLiteral("银行账号："), EditBankAccNo, 1);
    add(2, 0, QStringLiteral("组织机构代码："), EditOrganizationNo, 1);
    add(2, 1, QStringLiteral("纳税账号："), EditTaxNo, 1);
    add(3, 0, QStringLiteral("联系人："), EditLinkman, 1);
    add(3, 1, QStringLiteral("电话："), EditTel, 1);
    add(4, 0, QStringLiteral("传真号码："), EditFax, 1);
    add(4, 1, QStringLiteral("邮编："), EditZip, 1);
    add(5, 0, QStringLiteral("通信地址："), EditAddress, 3);
    add(6, 0, QStringLiteral("电子邮箱："), EditEMail, 3);
    add(7, 0, QStringLiteral("单位网址："), EditURL, 3);
    // The tab order does not follow the grid: the organization code and bank account edits, placed
    // near the top, come last.
    const QList<QWidget*> order {
        EditCorpName, EditLegalRep, EditTaxNo, EditLinkman,        EditTel,      EditFax, EditZip,
        EditAddress,  EditEMail,    EditURL,   EditOrganizationNo, EditBankAccNo};
    // Starting at 1 chains each edit to the one before it, so the 12 edits need 11 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    return page;
}

QWidget* TSysNewAccSetForm::buildSubjectPage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetSubject"), QStringLiteral("会计科目"));
    auto* chartBox = Named(new QGroupBox(QStringLiteral("选择企业所用会计科目"), page),
                           QStringLiteral("gbSubKind"));
    cmbSubKind = Named(new QComboBox(chartBox), QStringLiteral("cmbSubKind"));
    // Index 0 is the 2001 chart, 1 the 2006 chart and 2 the 2013 small-enterprise chart.
    cmbSubKind->addItems({QStringLiteral("2001企业会计制度科目"),
                          QStringLiteral("2006企业企业会计科目"),
                          QStringLiteral("小企业会计准则[2013]")});
    // The 2013 small-enterprise chart is the default choice.
    cmbSubKind->setCurrentIndex(2);
    btnSubject = Named(new QPushButton(QStringLiteral("查看预设科目"), chartBox),
                       QStringLiteral("btnSubject"));
    auto* chartLayout = new QHBoxLayout(chartBox);
    chartLayout->addWidget(cmbSubKind, 1);
    chartLayout->addWidget(btnSubject);
    rgTradIsFZHS = Named(new TRadioGroup(QStringLiteral("往来单位科目设置方式"),
                                         {QStringLiteral("总账科目下设往来单位科目"),
                                          QStringLiteral("总账科目辅助核算往来单位")},
                                         page),
                         QStringLiteral("rgTradIsFZHS"));
    // Item 0, sub-accounts under the ledger account, is the default. With combined use,
    // CheckSubjectPage then needs a level-2 length of at least 3.
    rgTradIsFZHS->setItemIndex(0);

    auto* lengths = Named(new QGroupBox(QStringLiteral("会计科目每级级长"), page),
                          QStringLiteral("gbSubLen"));
    auto* lengthForm = new QFormLayout(lengths);
    static const char* const kLabels[kLevelCount]
        = {"一级长度：", "二级长度：", "三级长度：", "四级长度：", "五级长度：", "六级长度："};
    for (int level = 0; level < kLevelCount; ++level) {
        const QString name = QStringLiteral("SpinEditSub%1").arg(level + 1);
        // Level 1 gets a spin box whose range is the single value kLevel1Length. Levels 2 and up
        // run from kMinLevelLength to kMaxLevelLength, starting at kDefaultLevelLength.
        SpinEditSub[level]
            = level == 0
                  ? MakeSpin(lengths, name, kLevel1Length, kLevel1Length, kLevel1Length)
                  : MakeSpin(lengths, name, kMinLevelLength, kMaxLevelLength, kDefaultLevelLength);
        lengthForm->addRow(QString::fromUtf8(kLabels[level]), SpinEditSub[level]);
    }
    // Disabling the level-1 spin keeps it as display only; its range already pins the value.
    SpinEditSub[0]->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(chartBox);
    left->addWidget(rgTradIsFZHS);
    left->addStretch();
    auto* layout = new QHBoxLayout(page);
    // The left column and the length box share the width 3 to 2.
    layout->addLayout(left, 3);
    layout->addWidget(lengths, 2);
    return page;
}

QWidget* TSysNewAccSetForm::buildVoucherPage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetVoucher"), QStringLiteral("凭证选项"));
    // This box starts unchecked.
    ckbVouAudiKind
        = Named(new QCheckBox(QStringLiteral("凭证制单与审核不可以是相同操作员(&U)"), page),
                QStringLiteral("ckbVouAudiKind"));
    // The four items follow the same order as the groups in VoucherWordStatements.
    rgVouWordGroup
        = Named(new TRadioGroup(QStringLiteral("选择账套使用的凭证字组"),
                                {QStringLiteral("记(&J)"), QStringLiteral("收、付、转(&F)"),
                                 QStringLiteral("现、银、转(&Y)"),
                                 QStringLiteral("现收、现付、银收、银付、转(&R)")},
                                page),
                QStringLiteral("rgVouWordGroup"));
    // The single word "记" group is the default.
    rgVouWordGroup->setItemIndex(0);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ckbVouAudiKind);
    layout->addWidget(rgVouWordGroup);
    layout->addStretch();
    return page;
}

QWidget* TSysNewAccSetForm::buildClearPLPage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetClearPL"), QStringLiteral("结转损益"));
    ComboBoxClearPL = Named(new QComboBox(page), QStringLiteral("ComboBoxClearPL"));
    ComboBoxClearPL->addItems({QStringLiteral("账结法"), QStringLiteral("表结法")});
    // The first method is the default.
    ComboBoxClearPL->setCurrentIndex(0);
    ListBoxClearPL
        = MakeNote(page, QStringLiteral("ListBoxClearPL"),
                   {QString(), QStringLiteral("  期末结转损益方式说明："), QString(),
                    QStringLiteral("    使用账结法结转损益时，必须在每次期末结账"), QString(),
                    QStringLiteral("  之前结转损益，否则系统不能进行期末结账。而"), QString(),
                    QStringLiteral("  当使用表结法结转损益时，可以不必每期结转损"), QString(),
                    QStringLiteral("  益，但年末必须进行结转损益处理，否则不能进"), QString(),
                    QStringLiteral("  行年末结账的工作。")});
    // The explanatory note is shown in navy on the palette's highlight colour.
    ListBoxClearPL->setStyleSheet(
        QStringLiteral("QListWidget { background: palette(highlight); color: navy; }"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("期末结转损益方式："), ComboBoxClearPL);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(ListBoxClearPL, 1);
    return page;
}

QWidget* TSysNewAccSetForm::buildCreatePage()
{
    QWidget* page
        = MakePage(pcNewAccWizard, QStringLiteral("TabSheetCreate"), QStringLiteral("创建账套"));
    ListBox2 = MakeNote(
        page, QStringLiteral("ListBox2"),
        {QString(),
         QStringLiteral("  　　您已经完成了创建新账套所需的初始参数的设置，点击\"创建账套\"按钮后"),
         QString(),
         QStringLiteral("  即可创建新账套，创建完成后，即可以进行新账套的数据初始化工作。")});
    // The list is disabled so the notice cannot be clicked or focused.
    ListBox2->setEnabled(false);
    ListBox2->setFont(SongFontPixels(14));
    ListBox2->setStyleSheet(QStringLiteral("QListWidget { color: navy; }"));
    // Today's year and month are the default start. If today's year fell outside 2000 to 2200, the
    // spin box would clamp it.
    const QDate today = QDate::currentDate();
    LabelStartYear = Named(new QLabel(QStringLiteral("账套开始年度："), page),
                           QStringLiteral("LabelStartYear"));
    SpinEditYear = MakeSpin(page, QStringLiteral("SpinEditYear"), 2000, 2200, today.year());
    LabelStartMonth = Named(new QLabel(QStringLiteral("账套开始月份："), page),
                            QStringLiteral("LabelStartMonth"));
    SpinEditMonth = MakeSpin(page, QStringLiteral("SpinEditMonth"), 1, 12, today.month());
    ckbCopyList
        = Named(new QCheckBox(QStringLiteral("从现有账套复制所有基础资料数据(含所有操作员)"), page),
                QStringLiteral("ckbCopyList"));
    DBLkupEmAccList = Named(new QComboBox(page), QStringLiteral("DBLkupEmAccList"));
    // The combo is editable but uses NoInsert, so typed text never becomes a new entry.
    DBLkupEmAccList->setEditable(true);
    DBLkupEmAccList->setInsertPolicy(QComboBox::NoInsert);
    // Its place stays taken while hidden: ticking the box moves nothing under the pointer.
    QSizePolicy keepPlace = DBLkupEmAccList->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    DBLkupEmAccList->setSizePolicy(keepPlace);
    // The combo starts hidden. Its height stays reserved in the layout, as set above.
    DBLkupEmAccList->setVisible(false);

    auto* dates = new QGridLayout;
    dates->addWidget(LabelStartYear, 0, 0);
    dates->addWidget(SpinEditYear, 0, 1);
    dates->addWidget(LabelStartMonth, 0, 2);
    dates->addWidget(SpinEditMonth, 0, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ListBox2, 1);
    layout->addLayout(dates);
    layout->addWidget(ckbCopyList);
    layout->addWidget(DBLkupEmAccList);
    return page;
}
