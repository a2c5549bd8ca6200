/*
 * Checks a code's length and characters, returning the first problem as the operator's text, or an
 * empty string when the code is accepted.
 */
#include "accounts/AccountCode.h"

QString CodeCharacterProblem(const QString& code)
{
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|'[]`");
    if (code.size() > kMaxCodeLength)
        return QStringLiteral("账套代号不能超过%1个字符。").arg(kMaxCodeLength);
    for (const QChar c : code) {
        if (c.isSpace() || c.category() == QChar::Other_Control || kForbidden.contains(c))
            return QStringLiteral("账套代号中不能使用空格、引号、方括号以及文件名中不能使用的字符"
                                  "（\\ / : * ? \" < > |），请重新输入。");
    }
    return {};
}
