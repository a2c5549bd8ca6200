#pragma once
// The client service on a thread of its own: the window's modal dialogs and the console's
// long operations never keep a client waiting for its handshake. The window only shows what
// the service reports; its calls wait for the service's thread (see ClientService).
#include "clientservice/ClientLink.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

class ClientService;

// Hands reports from the service's thread to its owner's without waking that thread for each:
// the first after a quiet spell goes at once, later ones in groups at most every `holdMs`.
class ReportPacer : public QObject {
public:
    // `deliver` runs on this object's thread; true when it had something to deliver.
    ReportPacer(int holdMs, std::function<bool()> deliver, QObject* parent);
    // From any thread, after the report is stored where `deliver` finds it.
    void Note();
    void DeliverNow() { deliver_(); }

private:
    void Deliver();
    void HoldEnded();

    std::function<bool()> deliver_;
    std::atomic<bool> held_ = false;  // a delivery is on its way, or the hold runs
    QTimer hold_;
};

class ClientServiceThread : public QObject {
    Q_OBJECT
public:
    // `link` is called on the service's thread: it must lend no connection of the window's
    // (accList empty) and read the link in a way that is safe from any thread.
    explicit ClientServiceThread(ClientLink link, QObject* parent = nullptr);
    // Stops the service (its rows written), then the thread.
    ~ClientServiceThread() override;

    ClientService& Service() { return *service_; }
    // Delivers the reports still on their way; for a program about to end.
    void DeliverReports();

signals:
    // The service's reports on this object's thread, paced (ReportPacer): the lines in their
    // order, the count as it stands.
    void activeCountChanged(int count);
    void serviceEvent(const QString& line);

private:
    static constexpr int kHoldMs = 20;

    bool ShowCount();
    bool DeliverLines();

    QThread thread_;
    ClientService* service_;

    std::atomic<int> latestCount_ = 0;
    int shownCount_ = 0;
    ReportPacer countPacer_;

    std::mutex linesMutex_;
    QStringList lines_;
    ReportPacer linePacer_;
};
