#include "shell/HeadlessRunner.h"
#include "shell/ServiceNotify.h"

#include "shell/ServerParts.h"
#include "shell/ServerSequencer.h"
#include "shell/StopSignals.h"
#include "shell/TdsEndpoint.h"
#include "clientservice/ClientService.h"
#include "clientservice/ServiceThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

std::optional<QString> HeadlessSAPassword()
{
    return EnvironmentSAPassword();
}

THeadlessRunner::THeadlessRunner(TLinkData& link, QTextStream& out, QObject* parent)
    : QObject(parent),
      out_(out)
{
    const ServerParts parts = CreateServerParts(link, this);
    service_ = parts.service;
    serviceThread_ = parts.serviceThread;
    sequencer_ = parts.sequencer;
    connect(parts.endpoint, &TTdsEndpoint::stateChanged, this, &THeadlessRunner::WriteEvent);

    connect(serviceThread_, &ClientServiceThread::serviceEvent, this, &THeadlessRunner::WriteEvent);
    // The first event after the port opens tells a service manager that clients can come.
    connect(serviceThread_, &ClientServiceThread::serviceEvent, this, [this](const QString& line) {
        if (!readyNotified_ && service_->IsListening()) {
            readyNotified_ = true;
            NotifyServiceReady(line);
        }
    });
    connect(service_, &ClientService::badRecord, this,
            [this](const QString& peer) { WriteEvent(QStringLiteral("bad record from ") + peer); });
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
    auto* stopSignals = new TStopSignals(this);
    if (!stopSignals->Catch())
        return false;
    connect(stopSignals, &TStopSignals::stopRequested, this, &THeadlessRunner::Shutdown);
    sequencer_->Begin();
    return true;
}

void THeadlessRunner::Shutdown()
{
    NotifyServiceStopping();
    sequencer_->TimerServer()->stop();
    sequencer_->StopForExit();
    // The service's last lines are on their way from its thread: written before the end.
    serviceThread_->DeliverReports();
    QCoreApplication::exit(0);
}

void THeadlessRunner::WriteEvent(const QString& line)
{
    out_ << line << '\n';
    out_.flush();
}
