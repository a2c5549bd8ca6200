#include "accounts/CreationMarker.h"

#include "common/ProgramHome.h"

QString CreationMarkerPathOf(const QString& databaseName)
{
    return GetProgramDir(QStringLiteral("Temp")) + QStringLiteral("creating-") + databaseName;
}
