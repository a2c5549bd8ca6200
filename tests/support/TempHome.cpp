#include "TempHome.h"

#include <QDir>
#include <QFile>

TempHome::TempHome() : path_(dir_.path()) {}

QString TempHome::file(const QString& name) const
{
    return QDir(path_).filePath(name);
}

void TempHome::copyShippedFiles() const
{
#ifdef QMX_BIN_DIR
    const QDir bin(QStringLiteral(QMX_BIN_DIR));
    for (const QString& name : bin.entryList({QStringLiteral("*.mdk")}, QDir::Files))
        QFile::copy(bin.filePath(name), file(name));
#endif
}
