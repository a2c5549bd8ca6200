/*
 * Tests two pieces of the shell on their own. The port dialog TSrvNewPortForm is driven through
 * its edit field and OK handler, and its result, visibility and prompts are checked.
 * SQLVersionMessage is given version codes and version texts and must build the matching message.
 * One ProvisionHome supplies the recording prompter that the dialog's refusals go to.
 */
#include "ProvisionHome.h"
#include "shell/ServerSequencer.h"
#include "shell/SrvNewPort.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(PortDialog, AcceptsWholeNumbersFromOneTo65535)
{
    struct Case {
        QString text;
        bool accepted;
        QString message;
    };
    const QString notPositive = QStringLiteral("端口号必须为正整数。");
    // Zero, negative numbers, text, an empty field and a decimal all get the same "must be a
    // positive integer" message. Only well-formed numbers above 65535 get the "too large" message,
    // including one too large for an int.
    const Case cases[] = {
        {QStringLiteral("8000"), true, {}},
        {QStringLiteral("65535"), true, {}},
        {QStringLiteral("0"), false, notPositive},
        {QStringLiteral("-5"), false, notPositive},
        {QStringLiteral("abc"), false, notPositive},
        {QString(), false, notPositive},
        {QStringLiteral("80.5"), false, notPositive},
        {QStringLiteral("65536"), false, QStringLiteral("端口号不能大于65535。")},
        {QStringLiteral("99999999999"), false, QStringLiteral("端口号不能大于65535。")},
    };
    ProvisionHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The prompter is cleared for each case, so the checks below see only this case's prompts.
        home.prompter().clear();
        // A fresh dialog for each case, so a rejected case cannot leave text or a result behind
        // for the next one.
        TSrvNewPortForm dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("更改服务器端口号"));
        // Shown first, so isVisible tells whether OK closed the dialog: accepted closes it,
        // refused leaves it open.
        dialog.show();
        dialog.EditNewPort->setText(c.text);
        // The OK slot is called directly instead of clicking a button.
        dialog.btnOkClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        if (c.accepted) {
            // On acceptance the parsed value is exposed in NewPort and no prompt is shown.
            EXPECT_EQ(dialog.NewPort, c.text.toInt());
            EXPECT_TRUE(home.prompter().calls().isEmpty());
        } else {
            EXPECT_EQ(home.prompter().texts(), QStringList {c.message});
            EXPECT_EQ(home.prompter().captions(), QStringList {QStringLiteral("提示")});
        }
    }
}

TEST(SQLVersionMessage, ByCodeWithTheSP4Hint)
{
    // The hint starts with two CR-LF pairs, so it stands as a separate paragraph after the
    // version.
    const QString hint = QStringLiteral("\r\n\r\n{提示：您的SQL Server 2000(或MSDE)未安装SP4补丁}");
    const QString v2000 = QStringLiteral("当前安装的SQL Server 2000(或MSDE)版本为：");
    struct Case {
        int code;
        QString text;
        QString expected;
    };
    // For code 8 the hint depends on the build number: builds 194 and 2000 get it, 2039 and 2187
    // do not. Codes 9 to 16 name their release, and 17, which has no entry, gets the wording
    // without a release.
    const Case cases[] = {
        {8, QStringLiteral("8.00.194"), v2000 + QStringLiteral("8.00.194") + hint},
        {8, QStringLiteral("8.00.2000"), v2000 + QStringLiteral("8.00.2000") + hint},
        {8, QStringLiteral("8.00.2039"), v2000 + QStringLiteral("8.00.2039")},
        {8, QStringLiteral("8.00.2187"), v2000 + QStringLiteral("8.00.2187")},
        {9, QStringLiteral("9.00.1399"),
         QStringLiteral("当前安装的SQL Server 2005(或Express)版本为：9.00.1399")},
        {10, QStringLiteral("10.0.1600"),
         QStringLiteral("当前安装的SQL Server 2008(或Express)版本为：10.0.1600")},
        {11, QStringLiteral("11.0.7001.0"),
         QStringLiteral("当前安装的SQL Server 2012版本为：11.0.7001.0")},
        {15, QStringLiteral("15.0.4073.23"),
         QStringLiteral("当前安装的SQL Server 2019版本为：15.0.4073.23")},
        {16, QStringLiteral("16.0.1000.6"),
         QStringLiteral("当前安装的SQL Server 2022版本为：16.0.1000.6")},
        {17, QStringLiteral("17.0.1000.7"),
         QStringLiteral("当前安装的SQL Server版本为：17.0.1000.7")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SQLVersionMessage(c.code, c.text, dataaccess::Backend::Odbc), c.expected);
    }
    // With the embedded backend the code is 0 and the message only has to end with the version
    // text it was given.
    EXPECT_TRUE(
        SQLVersionMessage(0, QStringLiteral("Embedded SQL engine"), dataaccess::Backend::Embedded)
            .endsWith(QStringLiteral("Embedded SQL engine")));
}
