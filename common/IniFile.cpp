/*
 * Edits one INI key by loading the whole file as lines, locating the key and saving every line
 * back. loadIni records the line ending it found, so a rewrite keeps it. findKey returns the
 * section's line, the key's line and the insertion point. WriteIniValue then replaces the key,
 * inserts it, or appends a new section. saveIni writes through QSaveFile, so the old file stays
 * intact until the commit. A missing file loads as empty and is created on write, while a present
 * but unreadable file blocks both reading and writing.
 */
#include "common/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// Lines are held without their endings. lineEnd stays CRLF for a new or empty file.
struct IniText {
    QStringList lines;
    QString lineEnd = QStringLiteral("\r\n");
};

// A link counts even when it leads nowhere: the settings it stands for are not there to read.
// A folder holds no settings.
bool presentAsFile(const QString& path)
{
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && !info.isDir();
}

// Nothing when the file is there but cannot be read: its keys are unknown, not missing.
std::optional<IniText> loadIni(const QString& path)
{
    IniText ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return presentAsFile(path) ? std::nullopt : std::optional<IniText>(ini);
    QString text = QString::fromUtf8(file.readAll());
    // A leading byte order mark is dropped, so it does not become part of the first section name
    // or key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A file containing any CRLF keeps CRLF. A file with only LF endings is rewritten with LF.
    if (!text.isEmpty() && !text.contains(QLatin1String("\r\n")))
        ini.lineEnd = QStringLiteral("\n");
    ini.lines = text.split(QLatin1Char('\n'));
    for (QString& line : ini.lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // A final line break splits into a trailing empty entry. Dropping it stops each save from
    // adding a blank line, since saveIni appends lineEnd after the last line.
    if (!ini.lines.isEmpty() && ini.lines.constLast().isEmpty())
        ini.lines.removeLast();
    return ini;
}

// The section's name when the line opens one.
std::optional<QString> sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // For example, "  [ Login ] ; note" gives "Login". Text after the first ']' is ignored.
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

bool isKeyLine(const QString& line, const QString& key)
{
    const QString trimmed = line.trimmed();
    // Comment lines never match, even "; user=x".
    if (trimmed.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // equals > 0 excludes lines that start with '='. "User = a" matches the key "user".
    return equals > 0 && trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

bool quotedWith(const QString& value, QChar quote)
{
    return value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote);
}

QString valueOf(const QString& line)
{
    // Everything after the first '=' is the value, so the value may itself contain '='.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (quotedWith(value, QLatin1Char('"')) || quotedWith(value, QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Quotes keep what reading would otherwise trim or unwrap.
QString storedForm(const QString& value)
{
    // " a" is stored as "\" a\"", and a value already wrapped in quotes gets another pair. Reading
    // then strips only the outer pair and returns the original.
    const bool needsQuotes = value != value.trimmed() || quotedWith(value, QLatin1Char('"'))
                             || quotedWith(value, QLatin1Char('\''));
    return needsQuotes ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

struct KeyPlace {
    qsizetype sectionLine = -1;  // -1: no such section
    qsizetype keyLine = -1;      // -1: no such key in it
    qsizetype insertAt = -1;     // after the section's last non-blank line
};

// A key line appearing before any section header never matches. Only the first section with the
// name is searched, because the scan stops at the next header. insertAt follows the section's last
// non-blank line, so a new key goes above trailing blank lines.
KeyPlace findKey(const QStringList& lines, const QString& section, const QString& key)
{
    KeyPlace place;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (inSection)
                break;
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                place.sectionLine = place.insertAt = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            place.insertAt = i;
        if (isKeyLine(lines[i], key)) {
            place.keyLine = i;
            break;
        }
    }
    return place;
}

bool saveIni(const QString& path, const IniText& ini, FileAccess access)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before any byte is written, so the secret is never readable by others.
    if (access == FileAccess::OwnerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                | QFileDevice::ReadUser | QFileDevice::WriteUser)) {
        file.cancelWriting();
        return false;
    }
    // Joining and then appending one more lineEnd leaves the file ending with a line break.
    QString text = ini.lines.join(ini.lineEnd);
    text += ini.lineEnd;
    file.write(text.toUtf8());
    // commit replaces the target only when everything was written. If it fails, the previous file
    // is left as it was.
    return file.commit();
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
           || text.contains(QChar(0));
}

}  // namespace

std::optional<QString> IniReadProblem(const QString& path)
{
    QFile file(path);
    // An error text comes back only when the path is present as a file and opening it fails.
    if (!presentAsFile(path) || file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.errorString();
}

std::optional<QString> ReadIniValue(const QString& path, const QString& section, const QString& key)
{
    const std::optional<IniText> ini = loadIni(path);
    if (!ini)
        return std::nullopt;
    const KeyPlace place = findKey(ini->lines, section, key);
    if (place.keyLine < 0)
        return std::nullopt;
    return valueOf(ini->lines[place.keyLine]);
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, FileAccess access)
{
    // Rejecting breaks keeps each key on one line, so a value cannot add lines or sections.
    if (holdsLineBreak(value) || holdsLineBreak(key) || holdsLineBreak(section))
        return false;
    std::optional<IniText> loaded = loadIni(path);
    if (!loaded)
        return false;  // writing would drop every key it could not read
    IniText& ini = *loaded;
    const QString keyLine = key + QLatin1Char('=') + storedForm(value);
    const KeyPlace place = findKey(ini.lines, section, key);
    if (place.keyLine >= 0) {
        ini.lines[place.keyLine] = keyLine;
    } else if (place.sectionLine >= 0) {
        // The key goes right after the section's last non-blank line.
        ini.lines.insert(place.insertAt + 1, keyLine);
    } else {
        // A blank line separates the new section from earlier text, unless the file is empty or
        // already ends blank.
        if (!ini.lines.isEmpty() && !ini.lines.constLast().trimmed().isEmpty())
            ini.lines.append(QString());
        ini.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        ini.lines.append(keyLine);
    }
    return saveIni(path, ini, access);
}
