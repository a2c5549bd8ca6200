#pragma once
// What every command of "QMXCWSrv accounts" shares: the output streams, the database link
// on the program directory's account list, the administrator password, the progress line,
// and the rule that nothing changes while a server runs on the program directory.
#include "accounts/AccountList.h"
#include "accounts/AccountResult.h"
#include "cli/CliCommand.h"
#include "cli/CliPrompter.h"
#include "cli/ProgressLine.h"

#include <QString>
#include <QTextStream>
#include <memory>

class TLinkData;

class TCliContext {
public:
    TCliContext(QTextStream& out, QTextStream& err);
    ~TCliContext();
    TCliContext(const TCliContext&) = delete;
    TCliContext& operator=(const TCliContext&) = delete;

    QTextStream& Out() { return FOut; }
    QTextStream& Err() { return FErr; }
    TProgressLine& Progress() { return FProgress; }
    // Valid after ConnectAccountList.
    TLinkData& Link() { return *FLink; }

    // AccListDB on QMXSMAccList as sa, with the password of the login file, else the one of
    // the environment (which is then stored, as the server does). False after telling why.
    bool ConnectAccountList();
    // False (after telling why) while a server runs on the program directory.
    bool NoServerRuns();
    // The administrator password confirmed (AdminConfirmation.h). False after telling why: no
    // password given, unreadable, or wrong (the refusal text follows).
    bool CheckAdminPassword(const QString& code, const QString& refusalText);
    // What a confirmation answered: false after telling why.
    bool Confirmed(const TAccountResult& confirmed);

    // The row of the view with this code; nothing (after telling why) when there is none.
    std::optional<TAccListRow> FindRow(TAccListView view, const QString& code);

    // The reason on standard error; answers ExitRefused.
    int Refuse(const QString& message);
    // The command's usage on standard error; answers ExitUsage.
    int Usage(const TCliCommand& command, const QString& problem = QString());

private:
    QTextStream& FOut;
    QTextStream& FErr;
    TProgressLine FProgress;
    TCliPrompter FPrompter;
    class Prompter* FPreviousPrompter;
    std::unique_ptr<TLinkData> FLink;
};
