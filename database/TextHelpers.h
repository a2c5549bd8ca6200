#pragma once
// Helpers around the stored scripts: cutting a section between marker lines, filling
// "##" placeholders, removing "--" comments; plus the program directory, a free name in
// its "Temp" folder, and dates without time.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// The text between the first StartMarker and the first EndMarker (both searched from the
// start, exact case); empty when either is missing or the end comes first. Text itself
// when a marker is empty.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker);

// (placeholder, value) pairs, applied in this order.
using PlaceholderValues = QList<QPair<QString, QString>>;

// Replaces every occurrence of each placeholder, ignoring case, one after the other, so a
// later placeholder also acts on values inserted earlier. Values go in verbatim: quote them
// with SqlQuote.h where they become SQL values or names.
QString ReplacePlaceholders(const QString& text, const PlaceholderValues& values);

// Removes every "--" comment up to and including the CR LF that ends it, putting one CR LF
// in its place. Only CR LF ends a comment. "--" inside '...', "..." or [...] is text.
QString StripSQLComments(const QString& sql);
// First occurrence of token at or after `from` outside '...', "..." and [...] runs (a doubled
// closer stays inside its run; an unclosed run lasts to the end), or -1. token is not empty.
qsizetype FindUnquoted(const QString& text, const QString& token, qsizetype from = 0);

// The program directory with a trailing separator; with subDir, that subdirectory (created
// when missing) with a trailing separator, or empty when it cannot be created.
QString GetProgramDir(const QString& subDir = QString());

// Full path of fileName in the program's "Temp" folder at which no file is left: the name
// itself, or base + N + ext (split at the first dot) when the file there cannot be removed.
QString GetUniqueTempFile(const QString& fileName);

// The same date at 00:00.
QDateTime DateOnly(const QDateTime& dateTime);
// Today's local date at 00:00.
QDateTime TodayDate();
