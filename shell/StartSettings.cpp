#include "shell/StartSettings.h"

#include "common/ConfigFiles.h"

#include <QDir>
#include <QTextStream>

bool PrepareSettingsFiles(QTextStream& err)
{
    const QStringList unreadable = UnreadableSettingsFiles();
    for (const QString& line : unreadable)
        err << line << '\n';
    if (!unreadable.isEmpty())
        return false;
    // The defaults still hold without the file: the service can run, the operator is told.
    if (!WriteServerIniDefaultsIfMissing())
        err << "cannot write the settings file " << QDir::toNativeSeparators(GetServerIniFile())
            << " with its defaults\n";
    return true;
}
