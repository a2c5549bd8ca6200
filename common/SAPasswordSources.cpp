/*
 * Reads the first line of the file the file variable names; when that variable is unset or the
 * file will not open, takes the password variable instead, else nullopt.
 */
#include "common/SAPasswordSources.h"

#include <QFile>

std::optional<QString> EnvironmentSAPassword()
{
    const QString file = qEnvironmentVariable(SAPasswordFileVariable);
    if (!file.isEmpty()) {
        QFile source(file);
        if (source.open(QIODevice::ReadOnly)) {
            QByteArray line = source.readLine();
            // Strips every trailing CR and LF, so a line ended by "\r\n" keeps neither.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            return QString::fromUtf8(line);
        }
    }
    if (qEnvironmentVariableIsSet(SAPasswordVariable)) {
        const QString password = qEnvironmentVariable(SAPasswordVariable);
        qunsetenv(SAPasswordVariable);  // not handed on to anything this process starts
        return password;
    }
    return std::nullopt;
}
