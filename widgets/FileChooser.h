#pragma once
// The program's file dialogs: the default suffix taken from the filter, an overwrite question
// for the name as it will be written, file types named in the operator's words and the size
// and date columns shown whole.
#include <QString>

class QDateTime;
class QFileInfo;
class QWidget;

// "*.cwz" as the first pattern of the first filter gives "cwz"; none gives the empty text.
QString DefaultSuffixOfFilter(const QString& filter);
// The path ending in "." + suffix (letter case aside), appended when it does not.
QString WithSuffix(const QString& path, const QString& suffix);
// What the dialogs' type column says of a file name, or the empty text for the usual naming.
QString KnownFileTypeName(const QString& fileName);
// The type column's text for any entry: the known names, else "文件夹", "TXT 文件", ...
QString FileTypeName(const QFileInfo& info);
// The date column's text: "2026/12/14 05:08", whatever the system's language.
QString FileDateText(const QDateTime& modified);

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, const QString& suggestedName);
// An existing folder, or the empty text when cancelled.
QString ChooseFolderToUse(QWidget* parent, const QString& caption, const QString& dir);
