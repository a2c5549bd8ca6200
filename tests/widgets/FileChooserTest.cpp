// The program's file dialogs, driven as an operator would.
#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "common/Prompter.h"
#include "widgets/FileChooser.h"
#include "widgets/QtPrompter.h"

namespace {

const QString SaveFilter = QStringLiteral("账套数据库备份文件(*.cwz)");

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class FileChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previous = InstallPrompter(&windows);
    }
    void TearDown() override { InstallPrompter(previous); }
    QString inFolder(const QString& name) const { return folder.filePath(name); }

    // Accepts the save dialog with name typed (the suggested one when empty), answering
    // an overwrite question, if one comes, with answer; counts the questions.
    QString save(const QString& suggested, const QString& typed, QMessageBox::StandardButton answer)
    {
        WhenShown<QFileDialog>([this, typed, answer](QFileDialog* dialog) {
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            if (!typed.isEmpty())
                dialog->selectFile(typed);
            answerOverwrite(answer);
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
        return ChooseSaveFile(QString(), folder.path(), SaveFilter, suggested);
    }
    void answerOverwrite(QMessageBox::StandardButton answer)
    {
        WhenShown<QMessageBox>(
            [this, answer](QMessageBox* box) {
                questions << box->text();
                box->button(answer)->click();
            },
            50);
    }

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
    EXPECT_EQ(WithSuffix(QStringLiteral("x.CWZ"), QStringLiteral("cwz")), QStringLiteral("x.CWZ"));
}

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
        if (c.typed.isEmpty()) {
            EXPECT_EQ(shownName, c.code + QStringLiteral(".cwz"));
        }
    }
}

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
        for (int column = 1; column < tree->header()->count(); ++column)
            EXPECT_EQ(tree->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
        dialog->close();
    });
    EXPECT_TRUE(ChooseOpenFile(QString(), folder.path(), SaveFilter).isEmpty());
}

}  // namespace
