// The program's file dialogs, driven as an operator would.
#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "DialogDriver.h"
#include "common/Prompter.h"
#include "widgets/FileChooser.h"
#include "widgets/QtPrompter.h"

namespace {

// A single pattern, so the suffix taken from it is cwz.
const QString SaveFilter = QStringLiteral("账套数据库备份文件(*.cwz)");

// Creates an empty file. A failed open ends only this helper, not the test.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Installs a QtPrompter for each test and puts back the previous prompter afterwards, so prompts
// show real windows the drivers can answer.
class FileChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // InstallPrompter returns the prompter it replaces, which TearDown reinstalls.
        previous = InstallPrompter(&windows);
    }
    void TearDown() override
    {
        // An overwrite question that never came leaves its driver polling: let it run out
        // here, not in the next test's dialog, which it would close as unanswered.
        for (int round = 0; round < 2 * OverwritePolls; ++round)
            QCoreApplication::processEvents();
        InstallPrompter(previous);
    }
    QString inFolder(const QString& name) const { return folder.filePath(name); }

    // Accepts the save dialog with name typed (the suggested one when empty), answering
    // an overwrite question, if one comes, with answer; counts the questions.
    QString save(const QString& suggested, const QString& typed, QMessageBox::StandardButton answer)
    {
        // The handler is set up before ChooseSaveFile, which returns the chosen path only once the
        // dialog has been answered.
        WhenShown<QFileDialog>([this, typed, answer](QFileDialog* dialog) {
            // Records the name the dialog suggests before any typed name replaces it.
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            if (!typed.isEmpty())
                dialog->selectFile(typed);
            // The overwrite handler must be waiting before Save is clicked, because the question
            // comes from that click.
            answerOverwrite(answer);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
        return ChooseSaveFile(QString(), folder.path(), SaveFilter, suggested);
    }
    void answerOverwrite(QMessageBox::StandardButton answer)
    {
        // Watches for a message box for OverwritePolls rounds. It answers with the given button
        // and keeps the box's text, so a test can count the questions asked.
        WhenShown<QMessageBox>(
            [this, answer](QMessageBox* box) {
                questions << box->text();
                box->button(answer)->click();
            },
            OverwritePolls);
    }

    // TearDown drains twice this many event rounds.
    static constexpr int OverwritePolls = 50;
    QTemporaryDir folder;
    QtPrompter windows;
    Prompter* previous = nullptr;
    QString shownName;
    QStringList questions;
};

TEST_F(FileChooser, SuffixComesFromTheFilter)
{
    struct Case {
        QString filter;
        QString suffix;
    };
    const Case cases[] = {
        {SaveFilter, QStringLiteral("cwz")},
        {QStringLiteral("蓝鹊商贸数据库备份文件(*.cwz);;账套数据库备份文件(*.mdk)"),
         QStringLiteral("cwz")},
        {QStringLiteral("所有文件(*)"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultSuffixOfFilter(c.filter), c.suffix) << c.filter.toStdString();
    EXPECT_EQ(WithSuffix(QStringLiteral("A.B-201213"), QStringLiteral("cwz")),
              QStringLiteral("A.B-201213.cwz"));
    // A suffix that is already present is kept even when its case differs, so nothing is doubled.
    EXPECT_EQ(WithSuffix(QStringLiteral("x.CWZ"), QStringLiteral("cwz")), QStringLiteral("x.CWZ"));
}

// Each backup already exists and is saved again, either under the suggested name or with the code
// typed without a suffix. Exactly one question must come, and answering Yes returns the existing
// path. The codes with a dot check that A.B is not taken as a name with a suffix.
TEST_F(FileChooser, TheSecondBackupOfADayAsksBeforeReplacingTheFirst)
{
    struct Case {
        QString code;
        QString typed;
    };
    const Case cases[] = {
        {QStringLiteral("S01-201213"), QString()},
        {QStringLiteral("A.B-201213"), QString()},
        {QStringLiteral("S02-201213"), QStringLiteral("S02-201213")},
        {QStringLiteral("C.D-201213"), QStringLiteral("C.D-201213")},
    };
    for (const Case& c : cases) {
        const QString file = inFolder(c.code + QStringLiteral(".cwz"));
        Touch(file);
        questions.clear();
        EXPECT_EQ(save(c.code, c.typed, QMessageBox::Yes), file) << c.code.toStdString();
        EXPECT_EQ(questions.size(), 1) << c.code.toStdString();
        // The suggested name shown in the dialog is checked only when nothing was typed over it.
        if (c.typed.isEmpty()) {
            EXPECT_EQ(shownName, c.code + QStringLiteral(".cwz"));
        }
    }
}

// A file that does not exist yet gets .cwz added and causes no overwrite question.
TEST_F(FileChooser, ANewNameGetsTheSuffixWithoutAQuestion)
{
    EXPECT_EQ(save(QStringLiteral("E.F-201213"), QString(), QMessageBox::Yes),
              inFolder(QStringLiteral("E.F-201213.cwz")));
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(FileChooser, BackupFilesAreNamedAndColumnsFitTheirText)
{
    EXPECT_EQ(KnownFileTypeName(QStringLiteral("S01-201213.cwz")), QStringLiteral("账套备份文件"));
    EXPECT_EQ(KnownFileTypeName(QStringLiteral("S01.mdk")), QStringLiteral("数据库备份文件"));
    EXPECT_TRUE(KnownFileTypeName(QStringLiteral("notes.txt")).isEmpty());

    Touch(inFolder(QStringLiteral("S01-201213.cwz")));
    WhenShown<QFileDialog>([this](QFileDialog* dialog) {
        auto* provider = dialog->iconProvider();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->type(QFileInfo(inFolder(QStringLiteral("S01-201213.cwz")))),
                  QStringLiteral("账套备份文件"));
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        // Column 0 is skipped. Every later column must size itself to its contents.
        for (int column = 1; column < tree->header()->count(); ++column)
            EXPECT_EQ(tree->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
        // The dialog is closed rather than accepted, so ChooseOpenFile must return an empty
        // string.
        dialog->close();
    });
    EXPECT_TRUE(ChooseOpenFile(QString(), folder.path(), SaveFilter).isEmpty());
}

}  // namespace

namespace {

// The rows the dialog's list shows, once its model has read the folder: name, type, date.
QList<QStringList> ShownRows(QFileDialog* dialog, int atLeast)
{
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return {};
    const QAbstractItemModel* model = tree->model();
    // Events are processed in slices of up to 50 ms until the list has atLeast rows or 5 seconds
    // pass. After that, whatever rows exist are read.
    QDeadlineTimer deadline(5000);
    while (model->rowCount(tree->rootIndex()) < atLeast && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QList<QStringList> rows;
    for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
        QStringList texts;
        // Column 1 is skipped.
        for (int column : {0, 2, 3})
            texts << model->index(row, column, tree->rootIndex()).data().toString();
        rows << texts;
    }
    return rows;
}

}  // namespace

TEST_F(FileChooser, TypesAndDatesAreChineseWhateverTheSystemLanguage)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Backup")));
    Touch(inFolder(QStringLiteral("S01-201213.cwz")));
    Touch(inFolder(QStringLiteral("notes.txt")));
    Touch(inFolder(QStringLiteral("README")));
    struct TypeCase {
        QString name;
        QString type;
    };
    const TypeCase types[] = {
        {QStringLiteral("Backup"), QStringLiteral("文件夹")},
        {QStringLiteral("S01-201213.cwz"), QStringLiteral("账套备份文件")},
        {QStringLiteral("notes.txt"), QStringLiteral("TXT 文件")},
        {QStringLiteral("README"), QStringLiteral("文件")},
    };
    // A folder, a known backup, a file with an extension and a file without one each get their own
    // Chinese type name.
    for (const TypeCase& c : types)
        EXPECT_EQ(FileTypeName(QFileInfo(inFolder(c.name))), c.type) << c.name.toStdString();

    // A date in figures only: no month name in the system's language.
    const QRegularExpression chineseDate(
        QStringLiteral(R"(^\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}$)"));
    struct DialogCase {
        const char* what;
        std::function<QString()> open;
        int rows;
    };
    // The open dialog with "*" lists all four entries. The folder dialog lists only the one
    // folder.
    const DialogCase dialogs[] = {
        {"open", [this] { return ChooseOpenFile(QString(), folder.path(), QStringLiteral("*")); },
         4},
        {"folder", [this] { return ChooseFolder(QStringLiteral("选择文件夹"), folder.path()); }, 1},
    };
    for (const DialogCase& c : dialogs) {
        SCOPED_TRACE(c.what);
        QList<QStringList> shown;
        // shown is captured by reference and filled while c.open() waits on the dialog.
        WhenShown<QFileDialog>([&shown, &c](QFileDialog* dialog) {
            shown = ShownRows(dialog, c.rows);
            dialog->close();
        });
        c.open();
        ASSERT_GE(shown.size(), c.rows) << c.what;
        for (const QStringList& row : shown) {
            if (row[0] == QStringLiteral("Backup")) {
                EXPECT_EQ(row[1], QStringLiteral("文件夹")) << c.what;
            }
            // Every row's date, not just the folder's, must be written in figures only.
            EXPECT_TRUE(chineseDate.match(row[2]).hasMatch())
                << c.what << ": " << row[0].toStdString() << " " << row[2].toStdString();
        }
    }
}
