/*
 * Tests the SQL viewer window TRKViewSQLForm: showScript puts the text, caption and font size into
 * Memo1, which stays read-only while Ctrl+A still selects everything, and QtPrompter::viewSQL
 * opens the same window.
 */
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "widgets/QtPrompter.h"
#include "widgets/RKViewSQL.h"

namespace {

// CR LF line ends and a trailing comment, as a script read from a file would have.
const QString Script = QStringLiteral("select *\r\nfrom AccList\r\nwhere DelFlag=0 -- 账套\r\n");

TEST(ViewSQL, CtrlASelectsAllAndPlainAChangesNothing)
{
    TRKViewSQLForm form;
    form.showScript(Script, QStringLiteral("脚本"), 11);
    form.show();
    // Taken after showScript, so later checks compare with the memo's own text and do not depend
    // on how line ends were stored.
    const QString shown = form.Memo1->toPlainText();

    // A plain letter on the read-only memo neither edits the text nor starts a selection.
    QTest::keyClick(form.Memo1, Qt::Key_A);
    EXPECT_EQ(form.Memo1->toPlainText(), shown);
    EXPECT_FALSE(form.Memo1->textCursor().hasSelection());

    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    const QTextCursor cursor = form.Memo1->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 0);
    // The selection runs from 0 to the full length of the shown text.
    EXPECT_EQ(cursor.selectionEnd(), shown.size());
    EXPECT_EQ(form.Memo1->toPlainText(), shown);
}

TEST(ViewSQL, ShowsTheTextReadOnlyWithCaptionAndFontSize)
{
    QtPrompter windows;
    // Checks the form while it is open; viewSQL returns only after the handler closes it.
    WhenShown<TRKViewSQLForm>([](TRKViewSQLForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("查看脚本"));
        EXPECT_TRUE(form->Memo1->isReadOnly());
        EXPECT_EQ(form->Memo1->font().pointSize(), 12);
        EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("from AccList")));
        // Typing into the read-only memo leaves its text unchanged.
        QTest::keyClicks(form->Memo1, QStringLiteral("xyz"));
        EXPECT_FALSE(form->Memo1->toPlainText().contains(QStringLiteral("xyz")));
        form->close();
    });
    windows.viewSQL(Script, QStringLiteral("查看脚本"), 12);
}

}  // namespace
