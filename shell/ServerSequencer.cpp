/*
 * Drives the server's start-up and the client service from one QTimer whose interval also serves
 * as the mode flag. Below RunningModeFrom, the timer waits for the database server, backing off
 * from FirstInterval by IntervalStep up to LongestWait. Once the database answers, StartUp
 * provisions and upgrades the databases, reads the port and opens the listener, then sets
 * RunningInterval so that each later tick only reconciles the active count. SetServiceActive is
 * the one path for starting and stopping, and it keeps the optional database endpoint in step with
 * the listener. Failures are shown through the prompter and reported by signals instead of
 * reaching the event loop.
 */
#include "shell/ServerSequencer.h"

#include "clientservice/ClientService.h"
#include "shell/TdsEndpoint.h"
#include "database/LinkDM.h"
#include "database/Probes.h"
#include "database/Provisioning.h"
#include "common/ConfigFiles.h"
#include "common/Prompter.h"

#include <QDir>
#include <QTimer>
#include <iterator>

namespace {

constexpr int kHighestPort = 65535;
const QString SP4Version = QStringLiteral("8.00.2039");
// The length of SP4Version. A version text of any other length is never taken as SP4 or later.
constexpr qsizetype kSP4VersionLength = 9;

// A database error brings its own text; any other exception falls back to what(), read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const dataaccess::DbError*>(&e))
        return db->text();
    return QString::fromUtf8(e.what());
}

// Stands in for the default error display: the event ends, the program goes on.
void ShowUncaught(const std::exception& e)
{
    ShowError(ErrorText(e), QStringLiteral("错误"));
}

}  // namespace

TServerSequencer::TServerSequencer(TLinkData& link, ClientService& service, QObject* parent)
    : QObject(parent),
      link_(link),
      service_(service),
      timer_(new QTimer(this)),
      port_(ReadServerPort())
{
    // The default steps capture this and link_. SetStartupSteps may replace them before the first
    // tick.
    steps_.provision = [this] { return ProvisionSystemDatabases(link_); };
    steps_.upgrade = [this] { UpgradePackDatabase(link_); };
    timer_->setObjectName(QStringLiteral("TimerServer"));
    timer_->setInterval(FirstInterval);
    connect(timer_, &QTimer::timeout, this, &TServerSequencer::TimerServerTimer);
}

void TServerSequencer::Begin()
{
    // The interval is reset, so Begin after running mode goes back to waiting for the database
    // server.
    timer_->setInterval(FirstInterval);
    timer_->start();
}

bool TServerSequencer::IsRunningMode() const
{
    // For example, 30000 (RunningInterval) is running mode, and 9000 (LongestWait) is not.
    return timer_->interval() >= RunningModeFrom;
}

void TServerSequencer::TimerServerTimer()
{
    // In running mode, each tick only reconciles the count, and a failure is dropped until the
    // next tick.
    if (IsRunningMode()) {
        try {
            service_.ReconcileCount();
        } catch (const std::exception&) {
            // The log cannot be read now; the next tick tries again rather than stacking
            // one box per period.
        }
        return;
    }
    // The timer is stopped before StartUp so no tick comes during it. StartUp restarts the timer
    // itself on success.
    if (IsSQLServerInstalled() && IsSQLServerRunning()) {
        timer_->stop();
        StartUp();
        return;
    }
    timer_->stop();
    // Back-off: 1000, 1500, and so on up to 9000 ms, then it stays at 9000. Stop and start make
    // the new interval count from now.
    if (timer_->interval() < LongestWait)
        timer_->setInterval(timer_->interval() + IntervalStep);
    timer_->start();
}

void TServerSequencer::StartUp()
{
    bool provisioned = false;
    try {
        // A throw counts as not provisioned once its message has been shown.
        provisioned = steps_.provision();
    } catch (const std::exception& e) {
        ShowUncaught(e);
    }
    // Without provisioned databases nothing else runs, and the timer stays stopped.
    if (!provisioned) {
        emit startupFailed();
        return;
    }
    try {
        // A failed upgrade is shown but does not stop the start.
        steps_.upgrade();
    } catch (const std::exception& e) {
        ShowUncaught(e);
    }
    // Read again at this point, so an INI edit made while waiting for the database takes effect.
    port_ = ReadServerPort();
    emit portChanged(port_);
    // A listener that is already open is closed first. Otherwise SetServiceActive(true) would
    // return early and not reread the allow list.
    if (service_.IsListening())
        service_.Stop();
    SetServiceActive(true);
    // Running mode even when the port could not be opened: the operator may start the
    // service by hand, and the count is then kept as in any other start.
    timer_->setInterval(RunningInterval);
    timer_->start();
}

bool TServerSequencer::OpenListener()
{
    const ClientAllowList allowList = ReadAllowList();
    QString reason;
    // Checked here because the service takes a quint16: 70000 would wrap to 4464.
    if (port_ < 1 || port_ > kHighestPort) {
        reason = QStringLiteral("端口号必须在1到65535之间。");
    } else if (service_.Start(quint16(port_), &reason)) {
        // The endpoint starts only after the client port has opened, and with the same allow list.
        if (endpoint_)
            endpoint_->Start(allowList);
        return true;
    }
    // Both an out-of-range port and a failed open end here: the operator sees a box, and
    // listenFailed carries the reason.
    ShowError(QStringLiteral("不能在端口%1上启动服务：%2").arg(port_).arg(reason),
              QStringLiteral("错误"));
    emit listenFailed(reason);
    return false;
}

// Read at every start, as the port is: an edit of the INI file takes effect at the next start.
ClientAllowList TServerSequencer::ReadAllowList()
{
    // Unrecognised entries are dropped with a notice, and the rest still apply. The service gets
    // the list before its listener opens.
    const ClientAllowList list = ClientAllowList::Parse(ReadAllowedClients());
    if (!list.Invalid().isEmpty())
        ShowInfo(QStringLiteral("QMXCWSrv.ini中AllowedClients的以下地址无法识别，已忽略：")
                     + list.Invalid().join(QStringLiteral(", ")),
                 QStringLiteral("提示"));
    service_.SetAllowList(list);
    return list;
}

bool TServerSequencer::IsServiceActive() const
{
    return service_.IsListening();
}

void TServerSequencer::SetServiceActive(bool active)
{
    // Nothing happens when the service is already in the wanted state: no question is asked and no
    // signal is sent.
    if (active == service_.IsListening())
        return;
    if (active) {
        if (!OpenListener())
            return;
    } else {
        const int count = service_.ActiveCount();
        // With clients connected, any answer but Yes keeps the service running and sends no
        // signal.
        if (count >= 1
            && AskYesNo(QStringLiteral("当前服务器共有") + QString::number(count)
                            + QStringLiteral("活动连接，是否断开所有连接？"),
                        QStringLiteral("询问"))
                   != Answer::Yes)
            return;
        service_.Stop();
        if (endpoint_)
            endpoint_->Stop();
    }
    // Start and Stop of the service have closed every open log row and zeroed the count.
    emit serviceStateChanged(service_.IsListening());
}

void TServerSequencer::ToggleService()
{
    // While the database server is down, both starting and stopping are refused here.
    if (!IsSQLServerRunning()) {
        ShowInfo(QStringLiteral("微软SQL Server数据库系统尚未启动，不能启动本服务器。"),
                 QStringLiteral("提示"));
        return;
    }
    SetServiceActive(!service_.IsListening());
}

void TServerSequencer::StopForExit()
{
    // Read before Stop so the signal goes out only when the state really changes. No question is
    // asked, even with clients connected.
    const bool wasListening = service_.IsListening();
    service_.Stop();
    if (endpoint_)
        endpoint_->Stop();
    if (wasListening)
        emit serviceStateChanged(false);
}

bool TServerSequencer::ChangePort(int port)
{
    // A port that is shown but not stored would be lost at the next start.
    if (!WriteServerPort(port)) {
        ShowError(QStringLiteral("不能写入服务器设置文件%1，端口号未更改。")
                      .arg(QDir::toNativeSeparators(GetServerIniFile())),
                  QStringLiteral("错误"));
        return false;
    }
    // Only the stored port changes, and it applies at the next start; a running listener keeps its
    // port.
    port_ = port;
    emit portChanged(port);
    return true;
}

void TServerSequencer::ShowSQLServerVersion()
{
    QString versionText;
    int code = 0;
    try {
        // Asked on the account-list connection. On a throw, only its message is shown.
        code = GetSQLServerVersion(link_.AccListDB(), versionText);
    } catch (const std::exception& e) {
        ShowUncaught(e);
        return;
    }
    // An empty message means nothing is shown.
    const QString message = SQLVersionMessage(code, versionText, link_.backend());
    if (!message.isEmpty())
        ShowInfo(message, QStringLiteral("提示"));
}

QString SQLVersionMessage(int code, const QString& versionText, dataaccess::Backend backend)
{
    // Codes 8, 9 and 10 have their own texts; 11 to 16 take a year from the table; codes above 16
    // get a text without a year. Any other code shows something only for the built-in engine with
    // a version text.
    switch (code) {
    case 8: {
        // For example, "8.00.2039" is the SP4 text itself and gets no hint. "8.00.760" has 8
        // characters and gets the hint. "8.00.2040" compares above SP4 and gets none.
        QString message = QStringLiteral("当前安装的SQL Server 2000(或MSDE)版本为：") + versionText;
        // Byte-wise, as the version texts are plain ASCII.
        if (versionText.size() != kSP4VersionLength
            || versionText.toLatin1() < SP4Version.toLatin1())
            message += QStringLiteral("\r\n\r\n{提示：您的SQL Server 2000(或MSDE)未安装SP4补丁}");
        return message;
    }
    case 9:
        return QStringLiteral("当前安装的SQL Server 2005(或Express)版本为：") + versionText;
    case 10:
        return QStringLiteral("当前安装的SQL Server 2008(或Express)版本为：") + versionText;
    default:
        break;
    }
    // Later servers by the year in their product name.
    static const char* const years[] = {"2012", "2014", "2016", "2017", "2019", "2022"};
    // For example, code 13 gives years[2], "2016".
    if (code >= 11 && code < 11 + int(std::size(years)))
        return QStringLiteral("当前安装的SQL Server %1版本为：")
                   .arg(QLatin1String(years[code - 11]))
               + versionText;
    if (code > 10)
        return QStringLiteral("当前安装的SQL Server版本为：") + versionText;
    // Only the built-in engine explains why no server version is given; in every other case the
    // message stays empty.
    if (backend == dataaccess::Backend::Embedded && !versionText.isEmpty())
        return QStringLiteral("当前使用的是本程序内置的数据库引擎，不是微软SQL Server。版本信息：")
               + versionText;
    return {};
}
