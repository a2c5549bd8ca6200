/*
 * Opens Qt's own file dialogs in place of the platform's, with types named and dates written in
 * Chinese, to choose a file to open, a folder, or a file to save. PrepareView sets up every
 * dialog: the shared NamedTypes provider, a ChineseDates proxy over the file model, the detail
 * view, a fixed size and fitted columns; PrepareDialog adds the filter on top. Each chooser
 * returns an empty string when cancelled. Saving appends the filter's first suffix and, when that
 * changes the name, asks about overwriting itself, reopening the dialog on a no.
 */
#include "widgets/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

namespace {

constexpr int DialogWidth = 760;
constexpr int DialogHeight = 460;

struct TypeName {
    const char16_t* suffix;
    const char16_t* name;
};

// Compared case-insensitively with a file's last suffix.
constexpr TypeName KnownTypes[] = {
    {u"cwz", u"账套备份文件"},
    {u"mdk", u"数据库备份文件"},
};

// Without it the dialog types a file by its MIME comment, and ".cwz" has none: "未知"; the
// comments and Qt's own "Folder" follow the system's language, often English.
class NamedTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override { return FileTypeName(info); }
};

// The file model's fourth column, the modification date.
constexpr int DateColumn = 3;

// The model writes dates in the system's locale, English ("14 Dec 2026") where none is set.
class ChineseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == DateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return FileDateText(files->lastModified(mapToSource(index)));
        return QIdentityProxyModel::data(index, role);
    }
};

NamedTypes& SharedTypes()
{
    // A function-local static, so one provider serves every dialog and lives until the program
    // exits.
    static NamedTypes types;
    return types;
}

// The name column takes what is left after size, type and date are shown whole.
void FitColumns(QFileDialog& dialog)
{
    // The detail view of Qt's widget dialog; without it the columns keep their defaults.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    // Column 0 is the name.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// The dialogs' own widgets, in the program's words, sized for them.
void PrepareView(QFileDialog& dialog)
{
    // Set first, because the icon provider, the proxy model and the treeView lookup below work on
    // Qt's widget dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&SharedTypes());
    dialog.setProxyModel(new ChineseDates(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(DialogWidth, DialogHeight);
    FitColumns(dialog);
}

void PrepareDialog(QFileDialog& dialog, const QString& filter)
{
    PrepareView(dialog);
    dialog.setNameFilter(filter);
}

// Asked as the dialog asks of the name it returns itself, in Qt's own words.
bool AskOverwrite(QWidget* parent, const QString& caption, const QString& path)
{
    // Uses QFileDialog's translatable text so the question reads like the dialog's own; No is the
    // default button.
    QMessageBox box(QMessageBox::Warning, caption,
                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::NoButton, parent);
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

QString DefaultSuffixOfFilter(const QString& filter)
{
    // Takes the first *.ext in the filter, up to a space, semicolon or closing bracket: "Backups
    // (*.cwz *.bak)" gives cwz, and a filter of only * gives an empty string.
    static const QRegularExpression firstPattern(QStringLiteral(R"(\*\.([^\s;)]+))"));
    const QRegularExpressionMatch match = firstPattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithSuffix(const QString& path, const QString& suffix)
{
    // The check ignores case: with suffix cwz, a.CWZ stays as it is, a becomes a.cwz and a.bak
    // becomes a.bak.cwz; an empty suffix leaves every path alone.
    if (suffix.isEmpty() || path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString KnownFileTypeName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const TypeName& known : KnownTypes)
        if (suffix.compare(QString::fromUtf16(known.suffix), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(known.name);
    return {};
}

QString FileTypeName(const QFileInfo& info)
{
    // Roots are checked before folders, since a root is a folder too.
    if (info.isRoot())
        return QStringLiteral("驱动器");
    if (info.isDir())
        return QStringLiteral("文件夹");
    const QString known = KnownFileTypeName(info.fileName());
    if (!known.isEmpty())
        return known;
    const QString suffix = info.suffix();
    // Any other suffix is shown upper-cased before a fixed word, so report.txt shows as TXT and
    // that word; a file without a suffix shows the word alone.
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

QString FileDateText(const QDateTime& modified)
{
    // A fixed Chinese locale and the short format, whatever the system's locale.
    return QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat);
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter)
{
    QFileDialog dialog(parent, caption, dir);
    PrepareDialog(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling, or ending with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ChooseFolderToUse(QWidget* parent, const QString& caption, const QString& dir)
{
    QFileDialog dialog(parent, caption, dir);
    PrepareView(dialog);
    // Only folders are listed, and the choice is a single folder.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, const QString& suggestedName)
{
    const QString suffix = DefaultSuffixOfFilter(filter);
    // A suggested name gets the suffix and is placed in dir; without one the dialog starts in dir
    // itself.
    QString start
        = suggestedName.isEmpty() ? dir : QDir(dir).filePath(WithSuffix(suggestedName, suffix));
    for (;;) {
        QFileDialog dialog(parent, caption, start);
        PrepareDialog(dialog, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog adds the suffix only to a name typed without one; a name ending in another
        // suffix comes back as typed.
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        const QString path = WithSuffix(chosen, suffix);
        // The dialog asked about the name it returned; a name the suffix changed is asked here.
        if (path == chosen || !QFileInfo::exists(path)
            || AskOverwrite(parent, dialog.windowTitle(), path))
            return path;
        start = path;
    }
}
