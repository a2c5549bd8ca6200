// The login-log and active-user windows over a log with rows of several days.
#include "clientservice/ClientLogQueries.h"
#include "LogDatabase.h"
#include "clientservice/forms/SrvActiveLog.h"
#include "clientservice/forms/SrvClientLog.h"
#include "dataaccess/RowSetModel.h"
#include "ScriptedPrompter.h"

#include <QDateEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QShortcut>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Finds a child by object name; a missing one fails the test but still returns null, so callers
// that dereference it assert first.
template <typename T> T* Child(const QObject& form, const char* name)
{
    T* child = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << "no child " << name;
    return child;
}

// The grid's model is the child named qryClientLog.
dataaccess::RowSetModel* Model(const QObject& form)
{
    return Child<dataaccess::RowSetModel>(form, "qryClientLog");
}

class LogFormTest : public ::testing::Test {
protected:
    // Rows are placed around 00:00:01 today: 1 two days ago, 2 yesterday at 23:53:21 (86000 s
    // later), 3 today and 4 an hour later, 5 three days ago and already cleared (Closed=2), and 6
    // yesterday and still open; the scripted prompter answers every dialog until TearDown restores
    // the previous one.
    void SetUp() override
    {
        previous = InstallPrompter(&prompter);
        const QDateTime today(QDate::currentDate(), QTime(0, 0, 1));
        db.insertRow(1, QStringLiteral("10.0.0.1"), 4001, today.addDays(-2), 1);
        db.insertRow(2, QStringLiteral("10.0.0.2"), 4002, today.addDays(-1).addSecs(86000), 1);
        db.insertRow(3, QStringLiteral("10.0.0.3"), 4003, today, 1);
        db.insertRow(4, QStringLiteral("10.0.0.4"), 4004, today.addSecs(3600), 0);
        db.insertRow(5, QStringLiteral("10.0.0.5"), 4005, today.addDays(-3), 2);
        db.insertRow(6, QStringLiteral("10.0.0.6"), 4006, today.addDays(-1), 0);
    }
    void TearDown() override { InstallPrompter(previous); }

    // KeyIDs in the order the grid shows them.
    static QList<int> Shown(const TSrvBaseLogForm& form)
    {
        QList<int> keys;
        const dataaccess::RowSet& rows = Model(form)->rowSet();
        for (int i = 0; i < rows.rowCount(); ++i)
            keys << int(rows.fieldInt(i, QStringLiteral("KeyID")));
        return keys;
    }

    LogDatabase db;
    ScriptedPrompter prompter;
    Prompter* previous = nullptr;
};

TEST_F(LogFormTest, LoginLogShowsClosedLoginsUpToTheChosenDayNewestFirst)
{
    TSrvClientLogForm form(&db.connection());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("登录日志"));
    EXPECT_EQ(Child<QDateEdit>(form, "dtpEndDate")->date(), QDate::currentDate());
    // Only Closed=1 rows appear: 5 is cleared, and 4 and 6 are still open.
    EXPECT_EQ(Shown(form), QList<int>({3, 2, 1}));

    Child<QDateEdit>(form, "dtpEndDate")->setDate(QDate::currentDate().addDays(-1));
    // With yesterday chosen, row 2 at 23:53:21 still shows because the bound is the start of the
    // next day.
    EXPECT_EQ(Shown(form), QList<int>({2, 1}));
    Child<QDateEdit>(form, "dtpEndDate")->setDate(QDate::currentDate().addDays(-3));
    // Three days back leaves nothing: row 5 is the only row that old, and it is cleared.
    EXPECT_EQ(Shown(form), QList<int>());
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(LogFormTest, GridShowsTheSevenColumnsUnderTheirTitles)
{
    TSrvClientLogForm form(&db.connection());
    form.show();
    const QStringList titles
        = {"登录机器", "机器IP地址", "账套代号", "账套名称", "操作员", "登录时间", "下网时间"};
    // Column 1 is the IP address and row 0 is the newest closed login, KeyID 3.
    ASSERT_EQ(Model(form)->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(Model(form)->headerData(i, Qt::Horizontal).toString(), titles[i]);
    EXPECT_EQ(Model(form)->data(Model(form)->index(0, 1)).toString(), "10.0.0.3");
    auto* grid = Child<QTableView>(form, "DBGridClientLog");
    // The widths must add up to the viewport width, with the first column above 90 pixels, so the
    // space is spread over all seven.
    int filled = 0;
    for (int i = 0; i < titles.size(); ++i)
        filled += grid->columnWidth(i);
    EXPECT_EQ(filled, grid->viewport()->width()) << "the columns fill the grid";
    EXPECT_GT(grid->columnWidth(0), 90) << "shared by every column, not given to the last";
}

TEST_F(LogFormTest, ClearAsksThenHidesEarlierLoginsForGood)
{
    TSrvClientLogForm form(&db.connection());
    form.show();
    Child<QDateEdit>(form, "dtpEndDate")->setDate(QDate::currentDate().addDays(-1));

    // Answering No leaves row 5 as the only cleared row.
    prompter.queue(Answer::No);
    Child<QPushButton>(form, "btnClear")->click();
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=2")), 1);

    prompter.queue(Answer::Yes);
    Child<QPushButton>(form, "btnClear")->click();
    ASSERT_EQ(prompter.calls().size(), 2);
    EXPECT_EQ(prompter.calls().at(1).text, QStringLiteral("是否确认清除登录日志？"));
    EXPECT_EQ(prompter.calls().at(1).caption, QStringLiteral("询问"));
    EXPECT_EQ(Shown(form), QList<int>());
    // Yes marks the shown rows 1 and 2 as cleared, joining row 5 for three in all.
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=2")), 3);

    // Today's login stays in the log; the cleared ones never come back.
    Child<QDateEdit>(form, "dtpEndDate")->setDate(QDate::currentDate());
    EXPECT_EQ(Shown(form), QList<int>({3}));
    // Open logins 4 and 6 are kept even though 6 falls before the cleared day.
    EXPECT_EQ(db.rowCount(QStringLiteral("Closed=0")), 2);
}

TEST_F(LogFormTest, ActiveListShowsOpenLoginsNewestFirst)
{
    TSrvActiveLogForm form(&db.connection());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("当前活动用户列表"));
    // Only the Closed=0 rows, 4 and 6, appear.
    EXPECT_EQ(Shown(form), QList<int>({6, 4}));
    EXPECT_EQ(Model(form)->columnCount(), 7);
}

TEST_F(LogFormTest, QueryErrorIsShownAndLeavesTheGridEmpty)
{
    // Dropping the table makes the window's query fail, which must show one error and leave the
    // grid empty.
    db.connection().execute(QStringLiteral("drop table T_ClientLog"));
    TSrvActiveLogForm form(&db.connection());
    form.show();
    EXPECT_EQ(Shown(form), QList<int>());
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().kind, PromptKind::Error);
}

TEST(LogQueryText, DayBoundIsTheStartOfTheNextDayInAnUnambiguousForm)
{
    // The next day crosses the leap day and the year end, and is written as yyyymmdd inside a
    // cast.
    EXPECT_EQ(DayAfterText(QDate(2024, 2, 28)), QStringLiteral("cast('20240229' as datetime)"));
    EXPECT_EQ(DayAfterText(QDate(2024, 12, 31)), QStringLiteral("cast('20250101' as datetime)"));
}

TEST_F(LogFormTest, TimesShowToTheSecondAndFitTheirColumns)
{
    TSrvActiveLogForm form(&db.connection());
    form.show();
    auto* grid = Child<QTableView>(form, "DBGridClientLog");
    ASSERT_NE(grid, nullptr);
    const QRegularExpression wholeTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // Only LoginTime is checked, through the delegate's displayed text at the first row; it must
    // show whole seconds and be narrower than its column.
    for (const int column : {5}) {  // LoginTime; the open rows have no LogoutTime
        const QModelIndex cell = Model(form)->index(0, column);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(cell));
        ASSERT_NE(delegate, nullptr);
        const QString text = delegate->displayText(Model(form)->data(cell), QLocale());
        EXPECT_TRUE(wholeTime.match(text).hasMatch()) << text.toStdString();
        EXPECT_LT(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(column));
    }
}

TEST(LogTimeText, WholeSecondsWhateverTheValue)
{
    // Milliseconds are dropped from times and from text that parses as one; text that does not
    // parse comes back as it was, and a null value gives an empty string.
    const QDateTime time(QDate(2026, 12, 13), QTime(9, 8, 7, 654));
    EXPECT_EQ(LogTimeText(time), QStringLiteral("2026-12-13 09:08:07"));
    EXPECT_EQ(LogTimeText(QStringLiteral("2026-12-13 09:08:07.654")),
              QStringLiteral("2026-12-13 09:08:07"));
    EXPECT_EQ(LogTimeText(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(LogTimeText(QVariant()), QString());
}

TEST_F(LogFormTest, CtrlFSelectsTheNextRowThatShowsTheText)
{
    TSrvActiveLogForm form(&db.connection());
    form.show();
    auto* find = Child<QShortcut>(form, "FindShortcut");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->key(), QKeySequence(QKeySequence::Find));
    auto* grid = Child<QTableView>(form, "DBGridClientLog");

    // The scripted prompter supplies the text asked for, and the match is the row for KeyID 4; a
    // search with no match ends in a message that names the text.
    prompter.queueText(QStringLiteral("10.0.0.4"));
    emit find->activated();
    ASSERT_TRUE(grid->currentIndex().isValid());
    EXPECT_EQ(Model(form)->rowSet().fieldInt(grid->currentIndex().row(), "KeyID"), 4);

    prompter.queueText(QStringLiteral("nobody"));
    emit find->activated();
    EXPECT_EQ(prompter.calls().last().text, QStringLiteral("没有找到“nobody”。"));
}

TEST_F(LogFormTest, WithoutTheAccountListTheWindowSaysWhy)
{
    // With no connection, the window shows one message and an empty grid instead of querying.
    TSrvActiveLogForm form(nullptr);
    form.show();
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().text,
              QStringLiteral("账套列表数据库尚未打开，不能显示登录记录。"));
    EXPECT_EQ(Shown(form), QList<int>());
}

}  // namespace
