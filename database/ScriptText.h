#pragma once
// Helpers around the stored scripts: cutting a section between marker lines, filling "##"
// placeholders, removing "--" comments.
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
