#pragma once
// The server without a window: the same sequencer and client service, messages on standard
// error, one line per service event on standard output, SIGINT/SIGTERM/SIGHUP end it cleanly.
#include "common/SAPasswordSources.h"

#include <QObject>
#include <QString>

#include <optional>

class ClientService;
class ClientServiceThread;
class ConsolePrompter;
class QTextStream;
class TLinkData;
class TServerSequencer;

// Where the headless mode takes the sa password when the login file's does not work.
std::optional<QString> HeadlessSAPassword();

class THeadlessRunner : public QObject {
    Q_OBJECT
public:
    // Exit code of a start-up that could not provision the databases or open the port.
    static constexpr int StartupFailedCode = 1;

    // out receives the service events; not owned.
    THeadlessRunner(TLinkData& link, QTextStream& out, QObject* parent = nullptr);
    ~THeadlessRunner() override;

    // Catches SIGINT, SIGTERM and SIGHUP and begins the start-up sequence. False when the signals
    // cannot be caught.
    bool Begin();
    // Stops the service as closing the window would (open log rows closed) and ends the
    // event loop with exit code 0.
    void Shutdown();

    TServerSequencer& Sequencer() { return *sequencer_; }
    ClientService& Service() { return *service_; }

private:
    void WriteEvent(const QString& line);

    QTextStream& out_;
    ClientService* service_;
    ClientServiceThread* serviceThread_;
    TServerSequencer* sequencer_;
    bool readyNotified_ = false;
};
