#include "scripts/Scripts.h"

#include <QFile>

QString StoredScript(const QString& fileName)
{
    QFile file(QStringLiteral(":/scripts/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
