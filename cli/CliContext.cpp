/*
 * Holds the state each command run shares. The constructor makes TCliPrompter the installed
 * prompter and remembers the previous one; the destructor ends the progress line, uninstalls and
 * frees the link, and restores that prompter. ConnectAccountList creates the TLinkData once,
 * installs it globally and connects to the account list. Link, CheckAdminPassword and FindRow need
 * that connection first. Failures are reported through Refuse, which ends the progress line before
 * writing to standard error.
 */
#include "cli/CliContext.h"

#include "accounts/AdminConfirmation.h"
#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"
#include "common/SAPasswordSources.h"
#include "common/ServerLock.h"
#include "database/BackendSetting.h"
#include "database/LinkDM.h"

// Members are built in declaration order, so FProgress exists before FPrompter receives a
// reference to it.
TCliContext::TCliContext(QTextStream& out, QTextStream& err)
    : FOut(out),
      FErr(err),
      FProgress(err),
      FPrompter(err, FProgress),
      FPreviousPrompter(InstallPrompter(&FPrompter))
{
}

// The global link is uninstalled before the object is freed, so no installed pointer outlives it;
// the prompter is restored last.
TCliContext::~TCliContext()
{
    FProgress.End();
    if (FLink)
        InstallLinkData(nullptr);
    FLink.reset();
    InstallPrompter(FPreviousPrompter);
}

bool TCliContext::ConnectAccountList()
{
    // The link is created only on the first call; a second call reuses it.
    if (!FLink) {
        FLink = std::make_unique<TLinkData>();
        InstallLinkData(FLink.get());
    }
    const QString server = DatabaseServerName();
    // The password stored in the login file is tried first.
    if (FLink->ConnectAccListDB(server, AccListDBName, ReadSAPassword(), false))
        return true;
    // The environment password is used only as a fallback; it is stored on success, and a failed
    // write only warns because the connection itself works.
    if (const std::optional<QString> password = EnvironmentSAPassword()) {
        if (FLink->ConnectAccListDB(server, AccListDBName, *password, false)) {
            if (!WriteSAPassword(*password)) {
                FErr << QStringLiteral("sa口令正确，但不能写入登录文件") << GetClientIniFile()
                     << QStringLiteral("，下次仍需在环境变量中给出口令。") << '\n';
                FErr.flush();
            }
            return true;
        }
    }
    // Reached when both passwords fail or no environment password is given.
    Refuse(QStringLiteral("联接到账套集数据库失败：程序目录 ") + ProgramHome()
           + QStringLiteral(
               " 中没有账套集数据库，或 sa 口令不正确（见 README：QMXCWSRV_SA_PASSWORD_FILE、"
               "QMXCWSRV_SA_PASSWORD）。"));
    return false;
}

bool TCliContext::NoServerRuns()
{
    if (!ServerRunsOn(ProgramHome()))
        return true;
    Refuse(QStringLiteral("服务器程序正在使用程序目录 ") + ProgramHome()
           + QStringLiteral("：账套管理只能在服务停止、服务器程序退出后进行。"));
    return false;
}

bool TCliContext::CheckAdminPassword(const QString& code, const QString& refusalText)
{
    // This dereferences FLink, so it is valid only after ConnectAccountList has succeeded.
    return Confirmed(ConfirmAdminPassword(*FLink, code, ChangeQuestion(code, refusalText)));
}

bool TCliContext::Confirmed(const TAccountResult& confirmed)
{
    // A cancel carries an empty message, so Refuse prints nothing but still ends the progress
    // line.
    if (!confirmed)
        Refuse(confirmed.Message);  // a cancel was told by the prompter
    return bool(confirmed);
}

QString CommandUsage(const TCliCommand& command)
{
    QString text
        = QStringLiteral("usage: QMXCWSrv accounts [--home DIR] ") + QLatin1String(command.Name);
    if (*command.Arguments)
        text += QLatin1Char(' ') + QString::fromUtf8(command.Arguments);
    return text + QLatin1Char('\n');
}

std::optional<TAccListRow> TCliContext::FindRow(TAccListView view, const QString& code)
{
    // The refusal names which view lacked the code: the list or the recycle bin.
    std::optional<TAccListRow> row = FindAccountSet(*FLink, view, code);
    if (!row)
        Refuse((view == TAccListView::Listed ? QStringLiteral("账套列表中没有代号为\"")
                                             : QStringLiteral("账套回收站中没有代号为\""))
               + code + QStringLiteral("\"的账套。"));
    return row;
}

int TCliContext::Refuse(const QString& message)
{
    // Ending the progress line first makes the message start on its own line.
    FProgress.End();
    if (!message.isEmpty())
        FErr << message << '\n';
    FErr.flush();
    return ExitRefused;
}

// Unlike Refuse, this does not end the progress line; it answers ExitUsage.
int TCliContext::Usage(const TCliCommand& command, const QString& problem)
{
    if (!problem.isEmpty())
        FErr << problem << '\n';
    FErr << CommandUsage(command);
    FErr.flush();
    return ExitUsage;
}
