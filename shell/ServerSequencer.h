#pragma once
// The start-up sequence and the control of the client service, without a widget: the main
// window and the headless runner both drive one of these and show what it reports.
#include "dataaccess/Connection.h"

#include <QObject>
#include <QString>

#include <functional>

class ClientService;
class QTimer;
class TTdsEndpoint;
class ClientAllowList;
class TLinkData;

class TServerSequencer : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstInterval = 1000;
    static constexpr int IntervalStep = 500;
    static constexpr int LongestWait = 9000;
    static constexpr int RunningModeFrom = 10000;  // an interval this long means running mode
    static constexpr int RunningInterval = 30000;

    // What the start-up runs once the database server answers; the real provisioning and
    // template upgrade unless a caller replaced them.
    struct StartupSteps {
        std::function<bool()> provision;
        std::function<void()> upgrade;
    };

    TServerSequencer(TLinkData& link, ClientService& service, QObject* parent = nullptr);

    void SetStartupSteps(StartupSteps steps) { steps_ = std::move(steps); }
    // The database endpoint that starts and stops with the client service (none: no endpoint).
    void SetEndpoint(TTdsEndpoint* endpoint) { endpoint_ = endpoint; }

    // The first tick comes FirstInterval after this.
    void Begin();
    QTimer* TimerServer() const { return timer_; }
    bool IsRunningMode() const;
    // One tick: count reconciliation in running mode, else the wait for the database server
    // and, once it answers, the start-up.
    void TimerServerTimer();

    bool IsServiceActive() const;
    // Starts or stops the listener; stopping with active clients asks first.
    void SetServiceActive(bool active);
    // The state button: toggles, but only while the database server runs.
    void ToggleService();
    // Stops without asking (the program is ending): every open log row is closed.
    void StopForExit();

    // The port of the next start; the server INI file's until start-up has read it.
    int Port() const { return port_; }
    // Takes a new port for the next start and stores it in the server INI file. When the
    // file cannot be written the operator is told and the port stays as it was.
    bool ChangePort(int port);

    // The version message of btnSQLVersion, shown through the prompter.
    void ShowSQLServerVersion();

signals:
    // After every start and stop; the display follows the listener.
    void serviceStateChanged(bool listening);
    void portChanged(int port);
    // Provisioning failed: the program ends.
    void startupFailed();
    // The listener could not be opened; the operator has been told why.
    void listenFailed(const QString& reason);

private:
    void StartUp();
    bool OpenListener();
    ClientAllowList ReadAllowList();

    TLinkData& link_;
    ClientService& service_;
    QTimer* timer_;
    StartupSteps steps_;
    TTdsEndpoint* endpoint_ = nullptr;
    int port_;
};

// The message for a version code of GetSQLServerVersion; empty when nothing is shown.
QString SQLVersionMessage(int code, const QString& versionText, dataaccess::Backend backend);
