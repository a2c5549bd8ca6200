#include "database/ScriptText.h"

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
