/*
 * Drives TRKInputForm with simulated key presses. It checks when OK is enabled, the length caps,
 * password masking, and that Escape never closes the form. It then calls QtPrompter's inputText
 * and inputPassword, answering the form from a handler, and checks what they return for confirm,
 * Cancel and Enter.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "widgets/QtPrompter.h"
#include "widgets/RKInput.h"

namespace {

enum class Step { Type, Erase };

struct KeyStep {
    Step step;
    QString text;  // typed text, or the number of Backspaces as its length
    bool okEnabledAfter;
};

// okEnabledAtOpen is OK's state right after show, before any key. Each step then gives the state
// that must follow it.
struct OkRuleCase {
    const char* name;
    bool password;
    QString defaultText;
    EmptyAnswer allowEmpty;
    bool okEnabledAtOpen;
    std::vector<KeyStep> steps;
};

// Names the case in test output instead of its bytes.
void PrintTo(const OkRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputOkRule : public ::testing::TestWithParam<OkRuleCase> {};

TEST_P(InputOkRule, FollowsWhatTheEditHolds)
{
    const OkRuleCase& c = GetParam();
    TRKInputForm form;
    // A password form takes neither the default text nor the empty rule.
    if (c.password)
        form.preparePassword(QStringLiteral("口令"), QStringLiteral("请输入口令："));
    else
        form.prepareText(QStringLiteral("输入"), QStringLiteral("名称："), c.defaultText, 0,
                         c.allowEmpty);
    form.show();
    EXPECT_EQ(form.btnOk->isEnabled(), c.okEnabledAtOpen);
    for (const KeyStep& s : c.steps) {
        if (s.step == Step::Type)
            QTest::keyClicks(form.EditInput, s.text);
        else
            for (int i = 0; i < s.text.size(); ++i)
                QTest::keyClick(form.EditInput, Qt::Key_Backspace);
        EXPECT_EQ(form.btnOk->isEnabled(), s.okEnabledAfter)
            << "after " << (s.step == Step::Type ? "typing " : "erasing ") << s.text.toStdString();
    }
}

// In DefaultGiven, erasing two characters leaves "A" and OK stays enabled. Erasing the last
// character empties the edit, and a refused empty answer disables OK.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputOkRule,
    ::testing::Values(OkRuleCase {"EmptyRefused",
                                  false,
                                  {},
                                  EmptyAnswer::Refused,
                                  false,
                                  {{Step::Type, "x", true}, {Step::Erase, "x", false}}},
                      OkRuleCase {"EmptyAllowed",
                                  false,
                                  {},
                                  EmptyAnswer::Allowed,
                                  true,
                                  {{Step::Type, "x", true}, {Step::Erase, "x", true}}},
                      OkRuleCase {"DefaultGiven",
                                  false,
                                  "ABC",
                                  EmptyAnswer::Refused,
                                  true,
                                  {{Step::Erase, "AB", true}, {Step::Erase, "C", false}}},
                      OkRuleCase {"Password",
                                  true,
                                  {},
                                  EmptyAnswer::Refused,
                                  true,
                                  {{Step::Type, "pw", true}, {Step::Erase, "pw", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputForm, MaximumLengthRefusesFurtherCharacters)
{
    struct Case {
        int maxLength;
        int typed;
        int kept;
    };
    // A maximum of 24 stops the 25th character. A maximum of 0 sets no limit, so all 300
    // characters are kept.
    for (const Case c : {Case {24, 25, 24}, Case {0, 300, 300}}) {
        TRKInputForm form;
        form.prepareText(QStringLiteral("输入"), QString(), QString(), c.maxLength,
                         EmptyAnswer::Refused);
        form.show();
        QTest::keyClicks(form.EditInput, QString(c.typed, QLatin1Char('7')));
        EXPECT_EQ(form.answer().size(), c.kept) << "max length " << c.maxLength;
    }
}

TEST(InputForm, PasswordIsMaskedAndCappedAt128)
{
    TRKInputForm form;
    form.preparePassword(QStringLiteral("口令"), QStringLiteral("请输入口令："));
    form.show();
    QTest::keyClicks(form.EditInput, QStringLiteral("abc"));
    EXPECT_EQ(form.EditInput->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.EditInput->displayText(), QStringLiteral("***"));
    // 3 + 200 = 203 characters are typed, and only 128 are kept.
    QTest::keyClicks(form.EditInput, QString(200, QLatin1Char('z')));
    EXPECT_EQ(form.answer().size(), 128);
}

TEST(InputForm, EscapeDoesNotClose)
{
    TRKInputForm form;
    form.prepareText(QStringLiteral("输入"), QString(), QStringLiteral("keep"), 0,
                     EmptyAnswer::Refused);
    form.show();
    QTest::keyClick(form.EditInput, Qt::Key_Escape);
    // Escape is sent both to the edit and to the form itself.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.answer(), QStringLiteral("keep"));
}

class InputHelpers : public ::testing::Test {
protected:
    // The helpers are called on this prompter directly.
    QtPrompter windows;
};

TEST_F(InputHelpers, InputTextReturnsTheConfirmedTextAndEmptyOnCancel)
{
    struct Case {
        QString defaultText;
        QString typed;
        bool confirm;
        QString expected;
    };
    const Case cases[] = {
        {"ABC", {}, true, "ABC"},
        {"ABC", "D", true, "ABCD"},
        {"ABC", {}, false, {}},
    };
    for (const Case& c : cases) {
        WhenShown<TRKInputForm>([&](TRKInputForm* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("标题"));
            EXPECT_EQ(form->LabelTip->text(), QStringLiteral("提示语"));
            // Moves the cursor to the end without selecting, so the typed "D" is appended to give
            // "ABCD" instead of replacing the default.
            form->EditInput->end(false);
            QTest::keyClicks(form->EditInput, c.typed);
            QTest::keyClick(form->EditInput, Qt::Key_Escape);  // must not cancel
            EXPECT_TRUE(form->isVisible());
            (c.confirm ? form->btnOk : form->btnCancel)->click();
        });
        // The maximum length of 10 leaves room for the default and the typed text.
        EXPECT_EQ(windows.inputText(QStringLiteral("标题"), QStringLiteral("提示语"), c.defaultText,
                                    10, EmptyAnswer::Refused),
                  c.expected);
    }
}

TEST_F(InputHelpers, InputPasswordConfirmedAtOnceGivesTrueAndEmpty)
{
    // OK is clicked at once on an empty edit.
    WhenShown<TRKInputForm>([](TRKInputForm* form) { form->btnOk->click(); });
    QString value = QStringLiteral("stale");
    // The old value is replaced by the form's empty answer.
    EXPECT_TRUE(windows.inputPassword(QStringLiteral("口令"), QStringLiteral("sa："), value));
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(InputHelpers, InputPasswordCancelledGivesFalseAndEmptyEvenAfterTyping)
{
    WhenShown<TRKInputForm>([](TRKInputForm* form) {
        QTest::keyClicks(form->EditInput, QStringLiteral("secret"));
        form->btnCancel->click();
    });
    QString value;
    // The typed text must not come back after Cancel, and value stays empty.
    EXPECT_FALSE(windows.inputPassword(QStringLiteral("口令"), QStringLiteral("sa："), value));
    EXPECT_TRUE(value.isEmpty());
}

TEST_F(InputHelpers, InputPasswordEnterConfirmsTheTypedText)
{
    WhenShown<TRKInputForm>([](TRKInputForm* form) {
        QTest::keyClicks(form->EditInput, QStringLiteral("pa ss"));
        // Return confirms, and the inner space is kept.
        QTest::keyClick(form->EditInput, Qt::Key_Return);
    });
    QString value;
    EXPECT_TRUE(windows.inputPassword(QStringLiteral("口令"), QStringLiteral("sa："), value));
    EXPECT_EQ(value, QStringLiteral("pa ss"));
}

}  // namespace
