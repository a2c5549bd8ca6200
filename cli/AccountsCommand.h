#pragma once
// "QMXCWSrv accounts [--home DIR] COMMAND ...": the operator's console without a window.
#include <QStringList>
#include <QTextStream>

// args are the words after "accounts". Answers the exit status (0 done, 1 refused, 2 usage).
int RunAccountsCommand(const QStringList& args, QTextStream& out, QTextStream& err);
// The usage text of every command.
QString AccountsUsage();
