/*
 * Drives the new-account-set wizard window with Qt's simulated keys and mouse clicks, and checks
 * its pages, defaults, field limits, validation prompts, focus moves, and the database it finally
 * creates. One WizardHome is built per suite and shared by every test. Its prompter records each
 * message-box call, so each test can read back the Info, YesNo, Waiting, WaitingProgress and
 * ViewSQL calls, and can queue answers before an action that asks a question. SetUp resets
 * EditionCode, clears the prompter and opens a fresh form before every test. Each test that
 * creates or checks a database uses its own account-set code, since the home is shared across the
 * suite.
 */
#include "WizardHome.h"
#include "common/ProgramValues.h"
#include "wizard/forms/RadioGroup.h"
#include "wizard/forms/SysNewAccSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that owns the form under test and offers helpers that look up widgets by object name and
// act on them as a user would.
class WizardForm : public ::testing::Test {
protected:
    // The home is static, so it lives from the first test to the last, and everything it records
    // or creates is visible to later tests.
    static void SetUpTestSuite() { home = new WizardHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    // The prompter is cleared before open(), so any prompt raised while the form opens still shows
    // up in the test's own call list.
    void SetUp() override
    {
        EditionCode = 51;
        home->prompter().clear();
        open();
    }
    // Restores the edition after every test, so a test that switches edition cannot change how the
    // next form is built.
    void TearDown() override { EditionCode = 51; }

    void open()
    {
        // Assigning a new unique_ptr destroys any form already held, so calling open() again
        // always leaves exactly one live window.
        form = std::make_unique<TSysNewAccSetForm>(home->link());
        form->show();
        form->activateWindow();
        // An ASSERT inside a void helper only returns from open(); the calling test keeps running
        // after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    template <typename T> T* find(const char* name)
    {
        // findChild searches all descendants by objectName. A missing widget is recorded as a
        // non-fatal failure naming it, and nullptr is returned.
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void type(const char* name, const QString& text)
    {
        // Typed where keys exist for it; Chinese text goes in as an input method would.
        edit(name)->clear();
        // Text with only characters below 128 is typed key by key, so "pw" becomes two key clicks.
        // Text such as "窗口账套" is inserted in one piece.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit(name), text);
        else
            edit(name)->insert(text);
    }
    // Every Info prompt must carry the caption 提示, and the texts come back in the order they were
    // shown, so last() is the newest message.
    QStringList infos() const
    {
        QStringList texts;
        for (const PromptCall& call : home->prompter().callsOf(PromptKind::Info)) {
            EXPECT_EQ(call.caption, QStringLiteral("提示"));
            texts << call.text;
        }
        return texts;
    }
    // Returns an empty name when no widget has focus, so comparisons against an expected name then
    // fail instead of crashing.
    QString focused() const
    {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName() : QString();
    }
    // Fills pages 2 and 3 validly and moves on to page 4.
    void passPagesTwoAndThree(const QString& code)
    {
        // Page two is filled with equal passwords so the mismatch rule passes. The ASSERT at the
        // end only stops the helper, not the caller.
        click("btnNext");
        type("EditDBName", code);
        type("EditAccName", QStringLiteral("窗口账套"));
        type("EditPassword", QStringLiteral("pw"));
        type("EditPassword2", QStringLiteral("pw"));
        click("btnNext");
        type("EditCorpName", QStringLiteral("窗口公司"));
        click("btnNext");
        ASSERT_EQ(form->Step(), 4);
    }

    static WizardHome* home;
    std::unique_ptr<TSysNewAccSetForm> form;
};

WizardHome* WizardForm::home = nullptr;

}  // namespace

// Checks the welcome page as it first opens, every field's length limit and initial value, and the
// tab order of page two.
TEST_F(WizardForm, PagesControlsDefaultsAndLimits)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新建账套"));
    auto* pages = find<QTabWidget>("pcNewAccWizard");
    // ASSERT because the loop below indexes seven pages and seven names. The tab bar is hidden
    // because the wizard moves between pages with its own buttons.
    ASSERT_EQ(pages->count(), 7);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    const QStringList sheets {"TabSheetWellcome", "TabSheetAccParam", "TabSheetCorpInfo",
                              "TabSheetSubject",  "TabSheetVoucher",  "TabSheetClearPL",
                              "TabSheetCreate"};
    const QStringList titles {"欢迎",     "账套参数", "企业信息", "会计科目",
                              "凭证选项", "结转损益", "创建账套"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), sheets[i]);
        EXPECT_EQ(pages->tabText(i), titles[i]);
    }
    EXPECT_EQ(find<QLabel>("lblHint")->text(), QStringLiteral("欢迎"));
    for (const char* picture : {"ImageWelcome", "ImageTitle"})
        EXPECT_FALSE(find<QLabel>(picture)->pixmap().isNull()) << picture;
    EXPECT_EQ(find<QLabel>("lblStep")->text(), QStringLiteral("第1步/共7步"));
    EXPECT_FALSE(find<QPushButton>("btnPrior")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btnCreateAccSet")->isVisible());
    EXPECT_EQ(find<QPushButton>("btnNext")->text(), QStringLiteral("下一步(&N) >"));
    EXPECT_EQ(find<QPushButton>("btnCancel")->text(), QStringLiteral("取消退出(&X)"));

    // Each pair gives an edit's object name and its expected maxLength; the code limit of 24
    // matches the rule in the step checks.
    const std::pair<const char*, int> limits[]
        = {{"EditDBName", 24},         {"EditAccName", 40},  {"EditPassword", 60},
           {"EditPassword2", 60},      {"EditCorpName", 40}, {"EditLegalRep", 20},
           {"EditTaxNo", 20},          {"EditZip", 6},       {"EditAddress", 64},
           {"EditOrganizationNo", 20}, {"EditBankAccNo", 20}};
    for (const auto& [name, limit] : limits)
        EXPECT_EQ(edit(name)->maxLength(), limit) << name;
    for (const char* name : {"EditPassword", "EditPassword2"}) {
        EXPECT_EQ(edit(name)->echoMode(), QLineEdit::Password) << name;
        // styleHint returns an int, which is compared with the character '*' as the expected mask
        // for both password fields.
        EXPECT_EQ(edit(name)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                 edit(name)),
                  '*')
            << name;
    }
    // A general taxpayer starts with a rate of 17; the page-two test shows the small-taxpayer
    // button switching it to 6.
    EXPECT_EQ(edit("EditTaxRate")->text(), QStringLiteral("17"));
    EXPECT_TRUE(find<QRadioButton>("rbGeneralTaxpayer")->isChecked());
    EXPECT_EQ(find<TRadioGroup>("rgYWCWBind")->itemIndex(), 0);
    EXPECT_EQ(find<QComboBox>("cmbSubKind")->currentText(), QStringLiteral("小企业会计准则[2013]"));
    EXPECT_EQ(find<TRadioGroup>("rgTradIsFZHS")->itemIndex(), 0);
    // The first level length is fixed at 4 and disabled, while levels two and six start at 3 and
    // may range from 2 to 5.
    EXPECT_FALSE(find<QSpinBox>("SpinEditSub1")->isEnabled());
    EXPECT_EQ(find<QSpinBox>("SpinEditSub1")->value(), 4);
    for (const char* name : {"SpinEditSub2", "SpinEditSub6"}) {
        EXPECT_EQ(find<QSpinBox>(name)->value(), 3);
        EXPECT_EQ(find<QSpinBox>(name)->minimum(), 2);
        EXPECT_EQ(find<QSpinBox>(name)->maximum(), 5);
    }
    EXPECT_FALSE(find<QCheckBox>("ckbVouAudiKind")->isChecked());
    EXPECT_EQ(find<TRadioGroup>("rgVouWordGroup")->itemIndex(), 0);
    EXPECT_EQ(find<QComboBox>("ComboBoxClearPL")->currentText(), QStringLiteral("账结法"));
    // The start year and month default to today's date; the year is limited to 2000 through 2200.
    EXPECT_EQ(find<QSpinBox>("SpinEditYear")->value(), QDate::currentDate().year());
    EXPECT_EQ(find<QSpinBox>("SpinEditMonth")->value(), QDate::currentDate().month());
    EXPECT_EQ(find<QSpinBox>("SpinEditYear")->minimum(), 2000);
    EXPECT_EQ(find<QSpinBox>("SpinEditYear")->maximum(), 2200);
    // isVisibleTo is used because the lookup sits on the last page; it stays hidden until the copy
    // box is ticked.
    EXPECT_FALSE(find<QComboBox>("DBLkupEmAccList")->isVisibleTo(form.get()));

    // Tab order of page 2.
    click("btnNext");
    // Next puts focus on the code field, and each Tab then moves one step along the order listed
    // below.
    EXPECT_EQ(focused(), QStringLiteral("EditDBName"));
    const QStringList order {"EditAccName", "EditPassword", "EditPassword2", "rbGeneralTaxpayer"};
    for (const QString& next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(), next);
    }
}

// Walks the rule of each page in turn: the hint shown for each field, the message and focus for
// each failure, and the way back.
TEST_F(WizardForm, PageRulesShowTheirTextAndMoveTheFocus)
{
    click("btnNext");
    ASSERT_EQ(form->Step(), 2);
    EXPECT_EQ(
        find<QStatusBar>("StatusBarTip")->currentMessage(),
        QStringLiteral("提示：账套代号将作为创建数据库文件的一部分，在文件命名中不能使用的字符"
                       "在此也都不能使用。"));
    const std::pair<const char*, QString> hints[]
        = {{"EditPassword",
            QStringLiteral(
                "提示：每个新建账套都预设有一名管理员，在此可输入新建账套的管理员的口令。")},
           {"EditPassword2",
            QStringLiteral("提示：\"确认口令\"应当与\"管理员口令\"保持一致，否则您所输"
                           "入的口令无效。")}};
    for (const auto& [name, hint] : hints) {
        edit(name)->setFocus();
        EXPECT_EQ(find<QStatusBar>("StatusBarTip")->currentMessage(), hint) << name;
    }
    // A field without a hint clears the status bar instead of leaving the previous hint showing.
    edit("EditAccName")->setFocus();
    EXPECT_EQ(find<QStatusBar>("StatusBarTip")->currentMessage(), QString());
    type("EditAccName", QStringLiteral("名称"));
    click("btnNext");
    // The name is filled but the code is empty, so the code rule fires and focus returns to the
    // code field.
    EXPECT_EQ(infos().last(), QStringLiteral("账套代号不可以为空。"));
    EXPECT_EQ(focused(), QStringLiteral("EditDBName"));
    EXPECT_EQ(form->Step(), 2);

    // "Sample" already exists in the shared home, so it is refused as a code that is in use.
    type("EditDBName", QStringLiteral("Sample"));
    click("btnNext");
    EXPECT_EQ(infos().last(),
              QStringLiteral("该\"账套代号\"已被其他账套使用，请选用别的账套代号。"));

    // Password "a" against an empty confirmation fails, and focus goes to the first password
    // field.
    type("EditDBName", QStringLiteral("W1"));
    type("EditPassword", QStringLiteral("a"));
    click("btnNext");
    EXPECT_EQ(infos().last(), QStringLiteral("\"管理员口令\"和\"确认口令\"不一致，请重新输入。"));
    EXPECT_EQ(focused(), QStringLiteral("EditPassword"));
    type("EditPassword2", QStringLiteral("a"));

    // Switching taxpayer kind rewrites the rate: small gives 6 and general gives 17 again.
    QTest::mouseClick(find<QRadioButton>("rbLittleTaxpayer"), Qt::LeftButton);
    EXPECT_EQ(edit("EditTaxRate")->text(), QStringLiteral("6"));
    QTest::mouseClick(find<QRadioButton>("rbGeneralTaxpayer"), Qt::LeftButton);
    EXPECT_EQ(edit("EditTaxRate")->text(), QStringLiteral("17"));
    type("EditTaxRate", QStringLiteral("-1"));
    click("btnNext");
    // -1 is refused as negative, while 0 is accepted and moves the wizard on to page three.
    EXPECT_EQ(infos().last(), QStringLiteral("税率不能为负数，请重新输入。"));
    EXPECT_EQ(focused(), QStringLiteral("EditTaxRate"));
    type("EditTaxRate", QStringLiteral("0"));
    click("btnNext");
    ASSERT_EQ(form->Step(), 3);
    EXPECT_EQ(focused(), QStringLiteral("EditCorpName"));

    click("btnNext");
    EXPECT_EQ(infos().last(), QStringLiteral("单位名称不可以为空。"));
    type("EditCorpName", QStringLiteral("公司"));
    click("btnNext");
    ASSERT_EQ(form->Step(), 4);
    EXPECT_EQ(focused(), QStringLiteral("cmbSubKind"));

    // A level-two length of 2 is refused while traders are set up as sub-accounts. Comparing
    // against shown + 1 proves that exactly one prompt was raised.
    find<QSpinBox>("SpinEditSub2")->setValue(2);
    const int shown = int(infos().size());
    click("btnNext");
    EXPECT_EQ(
        infos().last(),
        QStringLiteral("您选择\"总账科目下设往来单位科目\"这一选项，第2级科目级长不能小于3。"));
    EXPECT_EQ(infos().size(), shown + 1);
    EXPECT_EQ(form->Step(), 4);
    // Choosing the second trader option lets the same length of 2 pass.
    find<TRadioGroup>("rgTradIsFZHS")->item(1)->click();
    click("btnNext");
    EXPECT_EQ(form->Step(), 5);
    EXPECT_EQ(focused(), QStringLiteral("ckbVouAudiKind"));

    // Backwards never checks and keeps what was typed.
    click("btnPrior");
    click("btnPrior");
    click("btnPrior");
    EXPECT_EQ(form->Step(), 2);
    EXPECT_EQ(edit("EditDBName")->text(), QStringLiteral("W1"));
}

// With the separate-use option, page four hides the trader choice, shows the finance hint, and
// lets a level-two length of 2 pass.
TEST_F(WizardForm, SeparateUseHidesTraderGroupAndShowsFinanceHint)
{
    click("btnNext");
    find<TRadioGroup>("rgYWCWBind")->item(1)->click();
    type("EditDBName", QStringLiteral("W2"));
    // The passwords are left empty; two empty values are equal, so page two still passes.
    type("EditAccName", QStringLiteral("名称"));
    click("btnNext");
    type("EditCorpName", QStringLiteral("公司"));
    click("btnNext");
    ASSERT_EQ(form->Step(), 4);
    EXPECT_FALSE(find<TRadioGroup>("rgTradIsFZHS")->isVisible());
    EXPECT_EQ(find<QStatusBar>("StatusBarTip")->currentMessage(),
              QStringLiteral("提示：如果不使用本系统的财务部分，财务部分均可以采用默认设置。"));
    find<QSpinBox>("SpinEditSub2")->setValue(2);
    click("btnNext");
    click("btnNext");
    click("btnNext");
    // The last page disables Next, shows the create button and puts focus on the start year.
    EXPECT_EQ(form->Step(), 7);
    EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btnCreateAccSet")->isVisible());
    EXPECT_EQ(focused(), QStringLiteral("SpinEditYear"));
}

// Creates a set called WIN from the window. It checks the waiting and progress prompts, the
// diagnostic SQL view, and rows in the new database.
TEST_F(WizardForm, CreateThroughTheWindowWithProgressAndDiagnostics)
{
    passPagesTwoAndThree(QStringLiteral("WIN"));
    find<QComboBox>("cmbSubKind")->setCurrentIndex(1);
    click("btnNext");
    find<TRadioGroup>("rgVouWordGroup")->item(3)->click();
    click("btnNext");
    click("btnNext");
    ASSERT_EQ(form->Step(), 7);
    // Double-clicking the start-year label kDiagnosticClicks + 1 times makes creation show the
    // restore script in one ViewSQL prompt.
    for (int i = 0; i < TSysNewAccSetForm::kDiagnosticClicks + 1; ++i)
        QTest::mouseDClick(find<QLabel>("LabelStartYear"), Qt::LeftButton);
    find<QSpinBox>("SpinEditYear")->setValue(2024);
    find<QSpinBox>("SpinEditMonth")->setValue(3);
    // Clearing here means only the calls made by the create click are counted below.
    home->prompter().clear();
    click("btnCreateAccSet");

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(infos().last(), QStringLiteral("数据库创建成功！"));
    const auto waits = home->prompter().callsOf(PromptKind::Waiting);
    ASSERT_EQ(waits.size(), 2);
    EXPECT_EQ(waits[0].text, QStringLiteral("正在创建账套数据库，请稍候......"));
    EXPECT_EQ(waits[1].text, QStringLiteral("正在初始化账套数据库，请稍候......"));
    const auto progress = home->prompter().callsOf(PromptKind::WaitingProgress);
    // Thirteen progress steps report step times 100 over 13 with integer division, so the first is
    // 0 and the last is 12 * 100 / 13 = 92.
    ASSERT_EQ(progress.size(), 13);
    EXPECT_EQ(progress.first().detail, QStringLiteral("0"));
    EXPECT_EQ(progress.last().detail, QString::number(12 * 100 / 13));
    // The waiting window must be closed again once creation ends.
    EXPECT_FALSE(home->prompter().waitingShown());
    const auto scripts = home->prompter().callsOf(PromptKind::ViewSQL);
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts[0].text.contains(QStringLiteral("restore database [QMXSM_WIN]")));
    EXPECT_TRUE(scripts[0].text.contains(QStringLiteral("NewName=[QMXSM_WIN_log]")));

    // The new set is listed, the voucher-word table holds five rows, and the administrator
    // password is stored exactly as typed.
    EXPECT_TRUE(home->listed(QStringLiteral("WIN")));
    EXPECT_EQ(home->rows(QStringLiteral("select count(*) from CW_VouWord")),
              (QList<QVariantList> {{5}}));
    EXPECT_EQ(home->value(QStringLiteral("select Password from T_Operator where KeyID=1")),
              QStringLiteral("pw"));
}

// Ticking the copy box shows the lookup of listed sets. Creating then needs a chosen set, and
// Params follows the choice.
TEST_F(WizardForm, CopyBoxOffersListedAccountSets)
{
    passPagesTwoAndThree(QStringLiteral("CPY"));
    click("btnNext");
    click("btnNext");
    click("btnNext");
    auto* copy = find<QCheckBox>("ckbCopyList");
    QTest::mouseClick(copy, Qt::LeftButton);
    auto* lookup = find<QComboBox>("DBLkupEmAccList");
    EXPECT_TRUE(lookup->isVisible());
    ASSERT_GE(lookup->count(), 1);
    EXPECT_EQ(lookup->itemText(0), QStringLiteral("Sample 财务例子账"));
    // nothing is chosen for the operator: a tick alone must not copy a set
    EXPECT_EQ(lookup->currentIndex(), -1);
    EXPECT_TRUE(form->Params().CopyFromCode.isEmpty());
    click("btnCreateAccSet");
    EXPECT_EQ(infos().last(),
              QStringLiteral("当选中\"从现有账套复制所有基础资料数据\"时，必须选择一已有的账套。"));
    EXPECT_EQ(focused(), QStringLiteral("DBLkupEmAccList"));
    // The refusal comes before anything is created, so no database exists under the code.
    EXPECT_FALSE(home->databaseExists(QStringLiteral("CPY")));
    lookup->setCurrentIndex(0);
    EXPECT_EQ(form->Params().CopyFromCode, QStringLiteral("Sample"));

    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_FALSE(lookup->isVisible());
}

// Params takes the copy source from the lookup's shown text. Empty or unknown text gives no source
// and a refusal, while the first item's text gives "Sample".
TEST_F(WizardForm, CopySourceIsWhatTheLookupShows)
{
    passPagesTwoAndThree(QStringLiteral("SHW"));
    click("btnNext");
    click("btnNext");
    click("btnNext");
    QTest::mouseClick(find<QCheckBox>("ckbCopyList"), Qt::LeftButton);
    auto* lookup = find<QComboBox>("DBLkupEmAccList");
    ASSERT_GE(lookup->count(), 1);
    const QString sample = lookup->itemText(0);
    const QString refused
        = QStringLiteral("当选中\"从现有账套复制所有基础资料数据\"时，必须选择一已有的账套。");

    struct Case {
        QString shown;
        QString chosen;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("另一个账套"), QString()},
        {sample, QStringLiteral("Sample")},
    };
    for (const Case& c : cases) {
        lookup->setEditText(c.shown);
        EXPECT_EQ(form->Params().CopyFromCode, c.chosen) << c.shown.toStdString();
        if (!c.chosen.isEmpty())
            continue;
        home->prompter().clear();
        click("btnCreateAccSet");
        // Each refused case must raise exactly one Info, the refusal, and must still create no
        // database.
        EXPECT_EQ(infos(), QStringList {refused}) << c.shown.toStdString();
        EXPECT_FALSE(home->databaseExists(QStringLiteral("SHW")));
    }
}

// Ticking the box must not shift its geometry. Copying from a set raises a question that the typed
// password will not be used, and answering No aborts creation.
TEST_F(WizardForm, TickingTheCopyBoxMovesNothingAndTheTypedPasswordIsNotLostUnasked)
{
    passPagesTwoAndThree(QStringLiteral("PWD"));
    click("btnNext");
    click("btnNext");
    click("btnNext");
    auto* copy = find<QCheckBox>("ckbCopyList");
    const QRect before = copy->geometry();
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_TRUE(find<QComboBox>("DBLkupEmAccList")->isVisible());
    EXPECT_EQ(copy->geometry(), before);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copy->geometry(), before);
    EXPECT_FALSE(copy->isChecked());

    QTest::mouseClick(copy, Qt::LeftButton);
    find<QComboBox>("DBLkupEmAccList")->setCurrentIndex(0);
    home->prompter().clear();
    home->prompter().queue(Answer::No);
    click("btnCreateAccSet");
    const auto asked = home->prompter().callsOf(PromptKind::YesNo);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("您输入的管理员口令将不被使用")));
    EXPECT_EQ(asked[0].caption, QStringLiteral("询问"));
    // Result 0 means the dialog was neither accepted nor rejected: the window stays open after No.
    EXPECT_EQ(form->result(), 0);
    EXPECT_FALSE(home->databaseExists(QStringLiteral("PWD")));
}

// Escape closes at once when nothing is typed. Once something is entered it asks first: No keeps
// the window and its text, and Yes rejects the dialog.
TEST_F(WizardForm, EscapeAsksBeforeDroppingWhatWasEntered)
{
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << "nothing entered: no question";
    EXPECT_TRUE(home->prompter().callsOf(PromptKind::YesNo).isEmpty());

    // The first form was closed by Escape, so a new one is opened for the rest of the test.
    open();
    click("btnNext");
    type("EditAccName", QStringLiteral("半填账套"));
    home->prompter().queue(Answer::No);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(edit("EditAccName")->text(), QStringLiteral("半填账套"));
    const auto asked = home->prompter().callsOf(PromptKind::YesNo);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("询问"));

    home->prompter().queue(Answer::Yes);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// Edition 1 gives a four-step wizard with the binding choice hidden and set to separate use. Page
// three's Next then goes straight to the create page.
TEST_F(WizardForm, TradeEditionHasFourSteps)
{
    // The old form is destroyed before the edition changes, so only the new form is built under
    // edition 1.
    form.reset();
    EditionCode = 1;
    open();
    EXPECT_EQ(find<QLabel>("lblStep")->text(), QStringLiteral("第1步/共4步"));
    EXPECT_FALSE(find<TRadioGroup>("rgYWCWBind")->isVisibleTo(form.get()));
    EXPECT_EQ(find<TRadioGroup>("rgYWCWBind")->itemIndex(), 1);
    passPagesTwoAndThree(QStringLiteral("TRD"));
    EXPECT_EQ(find<QLabel>("lblHint")->text(), QStringLiteral("创建账套"));
    EXPECT_EQ(find<QTabWidget>("pcNewAccWizard")->currentWidget()->objectName(),
              QStringLiteral("TabSheetCreate"));
    EXPECT_EQ(focused(), QStringLiteral("SpinEditYear"));
    EXPECT_TRUE(find<QPushButton>("btnCreateAccSet")->isVisible());
    EXPECT_EQ(form->Params().Use, TradeFinanceUse::Separate);
}

// Cancel on page four rejects the dialog, and no database exists for the code.
TEST_F(WizardForm, CancelCreatesNothing)
{
    passPagesTwoAndThree(QStringLiteral("CNL"));
    click("btnCancel");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(home->databaseExists(QStringLiteral("CNL")));
}
