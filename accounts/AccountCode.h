#pragma once
// The rule every account-set code meets, wherever it comes from (typed in the wizard or in a
// restore's question, given on the command line, read from a backup's logical file name): the
// code names a database and its files and sits inside statements.
#include <QString>

// The longest code taken.
inline constexpr int kMaxCodeLength = 24;

// Empty when the code can name a database and its files and sits safely inside the
// statements; otherwise the reason, for the operator. Refused: blanks and control
// characters, quotes, brackets and the characters no file name may hold (\ / : * ? < > |).
QString CodeCharacterProblem(const QString& code);
