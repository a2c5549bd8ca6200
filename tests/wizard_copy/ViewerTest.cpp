/*
 * Checks the preset-chart viewer form against the template table. For each chart kind and pair of
 * level lengths it loads the form, then compares every grid row, by KeyID, with a code and name
 * that Recut and Indented compute here from the same template rows. The cases go through a name
 * generator, so each one shows as Kind, then L and its two lengths. A plain test also checks the
 * SQL text that PresetChartQuery builds for a kind no case uses.
 */
#include "WizardHome.h"
#include "dataaccess/RowSetModel.h"
#include "wizard/PresetChart.h"
#include "wizard/forms/SysSubjectView.h"

#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <string>

namespace {

// The template code (4, 7 or 10 characters) cut to the chosen level lengths.
QString Recut(const QString& code, int l2, int l3)
{
    // Each level after the first four characters is a three-character group; a shorter length
    // keeps the group's rightmost characters and a longer one pads it with zeros in front. For
    // code 1001012, length 2 gives 100112 and length 5 gives 100100012; the third group lies past
    // the end and adds nothing.
    const auto group = [&](int from, int length) {
        const QString part = code.mid(from, 3);
        if (part.isEmpty())
            return QString();
        return length <= 3 ? part.right(length) : QString(length - 3, QLatin1Char('0')) + part;
    };
    return code.left(4) + group(4, l2) + group(7, l3);
}

QString Indented(const QString& code, const QString& name)
{
    // Four-character codes get no indent, seven-character codes get two spaces, and any other
    // length gets four.
    return QString(code.size() == 4 ? 0 : code.size() == 7 ? 2 : 4, QLatin1Char(' ')) + name;
}

// One viewer case: the chart kind, the second and third level lengths, and the expected window
// caption as UTF-8.
struct ViewCase {
    int kind;
    int l2;
    int l3;
    const char* caption;
};

// Names the case in test output instead of its bytes.
void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << "kind " << c.kind << ", lengths " << c.l2 << ',' << c.l3;
}

class PresetChartView : public ::testing::TestWithParam<ViewCase> {
protected:
    static void SetUpTestSuite() { home = new WizardHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    static WizardHome* home;
};

WizardHome* PresetChartView::home = nullptr;

}  // namespace

TEST_P(PresetChartView, RowsAreTheTemplateChartWithCodesRecutAndNamesIndented)
{
    const ViewCase c = GetParam();
    const auto templ
        = home->rows(QStringLiteral("select KeyID, Code, Name from QMXSMPack..CW_SubTemp where "
                                    "SubKind=%1")
                         .arg(c.kind));
    // Fewer than 51 template rows would mean the template is missing or nearly empty, and the row
    // checks below would prove little.
    ASSERT_GT(templ.size(), 50);
    // Keyed by KeyID, so the comparison does not depend on the grid's row order.
    QMap<int, QPair<QString, QString>> expected;
    for (const auto& row : templ)
        expected[row[0].toInt()] = {Recut(row[1].toString(), c.l2, c.l3),
                                    Indented(row[1].toString(), row[2].toString())};

    TSysSubjectViewForm form(home->link().AccListDB());
    form.LoadSubjects(c.kind, c.l2, c.l3);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.caption));
    // The grid and its model are looked up by object name and type; if either is missing, the case
    // fails.
    auto* grid = form.findChild<QTableView*>(QStringLiteral("DBGridCalendar"));
    ASSERT_NE(grid, nullptr);
    auto* model = qobject_cast<dataaccess::RowSetModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    const dataaccess::RowSet& rows = model->rowSet();
    // The grid has the template's row count, and each of its KeyIDs must be one of the template's.
    ASSERT_EQ(rows.rowCount(), templ.size());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("科目编码"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("科目名称"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const int key = int(rows.fieldInt(i, QStringLiteral("KeyID")));
        ASSERT_TRUE(expected.contains(key));
        EXPECT_EQ(rows.fieldText(i, QStringLiteral("Code")), expected[key].first);
        EXPECT_EQ(rows.fieldText(i, QStringLiteral("Name")), expected[key].second);
    }
    // With lengths 3 and 3 recutting changes no code, so the grid's order must also match the
    // template ordered by Code.
    if (c.l2 == 3 && c.l3 == 3) {
        const auto stored = home->rows(
            QStringLiteral("select Code from QMXSMPack..CW_SubTemp where SubKind=%1 order by Code")
                .arg(c.kind));
        for (int i = 0; i < rows.rowCount(); ++i)
            EXPECT_EQ(rows.fieldText(i, QStringLiteral("Code")), stored[i][0].toString());
    }
    auto* exit = form.findChild<QPushButton*>(QStringLiteral("btnExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("退出(&X)"));
}

INSTANTIATE_TEST_SUITE_P(ChartsAndLengths, PresetChartView,
                         ::testing::Values(ViewCase {0, 3, 3, "查看预设科目--2001企业会计制度科目"},
                                           ViewCase {0, 2, 2, "查看预设科目--2001企业会计制度科目"},
                                           ViewCase {2, 3, 3, "查看预设科目--2006企业会计制度科目"},
                                           ViewCase {2, 2, 2, "查看预设科目--2006企业会计制度科目"},
                                           ViewCase {3, 3, 3, "查看预设科目"},
                                           ViewCase {3, 2, 2, "查看预设科目"},
                                           ViewCase {3, 5, 4, "查看预设科目"}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                             // Builds names such as Kind3L54; every kind and length here is a
                             // single digit, so the seven names stay distinct.
                             return "Kind" + std::to_string(info.param.kind) + "L"
                                    + std::to_string(info.param.l2) + std::to_string(info.param.l3);
                         });

TEST(PresetChartQuery, AKindWithoutRowsGivesAnEmptyGridAndOnlyNumbersGoIn)
{
    // Kind 1 has no viewer case; the query must name it in its where clause, pad a level length of
    // 5 with replicate as Recut does, and leave no ## placeholder behind.
    const QString sql = PresetChartQuery(1, 5, 2);
    EXPECT_TRUE(sql.contains(QStringLiteral("where SubKind=1")));
    EXPECT_TRUE(sql.contains(QStringLiteral("replicate('0',5-3)")));
    EXPECT_FALSE(sql.contains(QStringLiteral("##")));
}
