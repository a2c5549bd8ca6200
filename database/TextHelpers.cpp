#include "database/TextHelpers.h"

#include "common/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Index just past the quoted run that opens at `open` (its closer doubled is an escaped
// closer); text.size() when it never closes, so the rest counts as quoted.
qsizetype SkipQuoted(const QString& text, qsizetype open, QChar closer)
{
    qsizetype i = open + 1;
    while (i < text.size()) {
        if (text[i] != closer) {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == closer) {
            i += 2;
        } else {
            return i + 1;
        }
    }
    return text.size();
}

// A path exists there, a dangling link included.
bool SomethingAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The path is free now: nothing was there, or what was there has been removed.
bool MakeFree(const QString& path)
{
    return !SomethingAt(path) || QFile::remove(path);
}

}  // namespace

qsizetype FindUnquoted(const QString& text, const QString& token, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\''))
            i = SkipQuoted(text, i, QLatin1Char('\''));
        else if (c == QLatin1Char('"'))
            i = SkipQuoted(text, i, QLatin1Char('"'));
        else if (c == QLatin1Char('['))
            i = SkipQuoted(text, i, QLatin1Char(']'));
        else if (QStringView(text).mid(i, token.size()) == token)
            return i;
        else
            ++i;
    }
    return -1;
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    if (text.isEmpty() || startMarker.isEmpty() || endMarker.isEmpty())
        return text;
    qsizetype start = text.indexOf(startMarker);
    if (start >= 0)
        start += startMarker.size();
    const qsizetype end = text.indexOf(endMarker);
    if (start < 0 || end < 0 || start >= end)
        return QString();
    return text.mid(start, end - start);
}

QString ReplacePlaceholders(const QString& text, const PlaceholderValues& values)
{
    QString out = text;
    for (const auto& [placeholder, value] : values) {
        if (!placeholder.isEmpty())
            out.replace(placeholder, value, Qt::CaseInsensitive);
    }
    return out;
}

QString StripSQLComments(const QString& sql)
{
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype comment = FindUnquoted(sql, QStringLiteral("--"), pos);
        if (comment < 0)
            break;
        result += QStringView(sql).mid(pos, comment - pos);
        result += kLineEnd;
        const qsizetype lineEnd = sql.indexOf(kLineEnd, comment);
        pos = lineEnd < 0 ? sql.size() : lineEnd + kLineEnd.size();
    }
    result += QStringView(sql).mid(pos);
    return result;
}

QString GetProgramDir(const QString& subDir)
{
    const QString home = QDir::toNativeSeparators(ProgramHome());
    const QString dir = home.endsWith(QDir::separator()) ? home : home + QDir::separator();
    if (subDir.isEmpty())
        return dir;
    const QString sub = dir + subDir;
    QDir().mkpath(sub);
    if (!QFileInfo(sub).isDir())
        return QString();
    return sub + QDir::separator();
}

QString GetUniqueTempFile(const QString& fileName)
{
    const QString tempDir = GetProgramDir(QStringLiteral("Temp"));
    const QString first = tempDir + fileName;
    if (MakeFree(first))
        return first;

    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    for (qint64 n = 1;; ++n) {
        const QString candidate = tempDir + base + QString::number(n) + ext;
        if (MakeFree(candidate))
            return candidate;
    }
}

QDateTime DateOnly(const QDateTime& dateTime)
{
    QDateTime day = dateTime;
    day.setTime(QTime(0, 0));
    return day;
}

QDateTime TodayDate()
{
    return DateOnly(QDateTime::currentDateTime());
}
