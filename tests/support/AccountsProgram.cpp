/*
 * Runs the accounts subcommand of the server program from the build's binary folder with the given
 * home and arguments. The administrator password variable is taken out of the inherited
 * environment and set only when a password is given. Standard input is closed at once. The call
 * waits up to two minutes and returns the exit code, standard output and standard error.
 */
#include "AccountsProgram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

Outcome RunAccountsProgram(const QString& home, const QStringList& args,
                           const std::optional<QString>& adminPassword)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QMXCWSRV_ADMIN_PASSWORD"));
    if (adminPassword)
        env.insert(QStringLiteral("QMXCWSRV_ADMIN_PASSWORD"), *adminPassword);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"),
                  QStringList {QStringLiteral("accounts"), QStringLiteral("--home"), home} + args);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
