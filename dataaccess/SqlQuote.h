#pragma once
// The one way a value enters SQL text: every spliced value and name goes through here,
// so an apostrophe or "]" in it can never end the literal or the name early.
#include <QString>

// Single quotes doubled, no surrounding quotes: "... ='" + SqlEscape(x) + "'".
QString SqlEscape(const QString& v);
// A complete text literal: 'v' with single quotes doubled.
QString SqlText(const QString& v);
// The same literal appended to out, for statements built in one string.
void AppendSqlText(QString& out, const QString& v);
// "]" doubled, no brackets: "[QMXSM_" + SqlEscapeName(code) + "]".
QString SqlEscapeName(const QString& n);
// A complete bracketed name: [n] with "]" doubled.
QString SqlName(const QString& n);
