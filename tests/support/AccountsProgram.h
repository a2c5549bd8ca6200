#pragma once
// The accounts command line run as an operator's script runs it: standard input is not a
// terminal, and the administrator password comes from the environment only when given.
#include <QString>
#include <QStringList>

#include <optional>

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Outcome RunAccountsProgram(const QString& home, const QStringList& args,
                           const std::optional<QString>& adminPassword);
