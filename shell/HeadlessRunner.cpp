#include "shell/HeadlessRunner.h"

#include "shell/ServerParts.h"
#include "shell/ServerSequencer.h"
#include "shell/StopSignals.h"
#include "clientservice/ClientService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

std::optional<QString> HeadlessSAPassword()
{
    const QString file = qEnvironmentVariable(SAPasswordFileVariable);
    if (!file.isEmpty()) {
        QFile source(file);
        if (source.open(QIODevice::ReadOnly)) {
            QByteArray line = source.readLine();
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

THeadlessRunner::THeadlessRunner(TLinkData& link, QTextStream& out, QObject* parent)
    : QObject(parent), out_(out)
{
    const ServerParts parts = CreateServerParts(link, this);
    service_ = parts.service;
    sequencer_ = parts.sequencer;

    connect(service_, &ClientService::serviceEvent, this, &THeadlessRunner::WriteEvent);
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
    auto* stopSignals = new TStopSignals(this);
    if (!stopSignals->Catch())
        return false;
    connect(stopSignals, &TStopSignals::stopRequested, this, &THeadlessRunner::Shutdown);
    sequencer_->Begin();
    return true;
}

void THeadlessRunner::Shutdown()
{
    sequencer_->TimerServer()->stop();
    sequencer_->StopForExit();
    QCoreApplication::exit(0);
}

void THeadlessRunner::WriteEvent(const QString& line)
{
    out_ << line << '\n';
    out_.flush();
}
