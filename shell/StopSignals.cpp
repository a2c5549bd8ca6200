#include "shell/StopSignals.h"

#include <QSocketNotifier>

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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

}  // namespace

TStopSignals::TStopSignals(QObject* parent) : QObject(parent) {}

bool TStopSignals::Catch()
{
    if (!CatchStopSignals())
        return false;
    if (!notifier_) {
        notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TStopSignals::ReadSignal);
    }
    return true;
}

void TStopSignals::ReadSignal()
{
    char bytes[16];
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], bytes, sizeof bytes);
    emit stopRequested();
}
