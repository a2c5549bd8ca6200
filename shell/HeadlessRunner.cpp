#include "shell/HeadlessRunner.h"
#include "shell/ServiceNotify.h"

#include "shell/ServerSequencer.h"
#include "clientservice/ClientService.h"
#include "database/LinkDM.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The self-pipe: the handler only writes a byte, the event loop does the work.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

bool CatchStopSignals()
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace

std::optional<QString> HeadlessSAPassword()
{
    return EnvironmentSAPassword();
}

THeadlessRunner::THeadlessRunner(TLinkData& link, QTextStream& out, QObject* parent)
    : QObject(parent), out_(out)
{
    ClientLink clientLink;
    clientLink.accList = [&link]() -> dataaccess::Connection* {
        return link.AccListDB().isOpen() ? &link.AccListDB() : nullptr;
    };
    clientLink.saPassword = [&link] { return link.SAPassword(); };
    service_ = new ClientService(std::move(clientLink), this);
    sequencer_ = new TServerSequencer(link, *service_, this);

    connect(service_, &ClientService::serviceEvent, this, &THeadlessRunner::WriteEvent);
    // The first event after the port opens tells a service manager that clients can come.
    connect(service_, &ClientService::serviceEvent, this, [this](const QString& line) {
        if (!readyNotified_ && service_->IsListening()) {
            readyNotified_ = true;
            NotifyServiceReady(line);
        }
    });
    connect(service_, &ClientService::badRecord, this, [this](const QString& peer) {
        WriteEvent(QStringLiteral("bad record from ") + peer);
    });
    const auto endWithFailure = [] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(StartupFailedCode); }, Qt::QueuedConnection);
    };
    connect(sequencer_, &TServerSequencer::startupFailed, this, endWithFailure);
    // Without an operator nobody could start the service by hand later.
    connect(sequencer_, &TServerSequencer::listenFailed, this, endWithFailure);
}

THeadlessRunner::~THeadlessRunner() = default;

bool THeadlessRunner::Begin()
{
    if (!CatchStopSignals())
        return false;
    signalNotifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, &THeadlessRunner::ReadSignal);
    sequencer_->Begin();
    return true;
}

void THeadlessRunner::ReadSignal()
{
    char bytes[16];
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], bytes, sizeof bytes);
    Shutdown();
}

void THeadlessRunner::Shutdown()
{
    NotifyServiceStopping();
    sequencer_->TimerServer()->stop();
    sequencer_->StopForExit();
    QCoreApplication::exit(0);
}

void THeadlessRunner::WriteEvent(const QString& line)
{
    out_ << line << '\n';
    out_.flush();
}
