/*
 * Runs a ClientService on its own QThread and hands its count and event lines to the owner's
 * thread through two ReportPacer objects. Reports are stored on the service's thread (the count in
 * an atomic, the lines under a mutex) and then noted. The pacer posts one queued Deliver, then a
 * hold timer gathers later reports. Destruction stops the service before the thread quits.
 */
#include "clientservice/ServiceThread.h"

#include "clientservice/ClientService.h"

#include <QCoreApplication>

ReportPacer::ReportPacer(int holdMs, std::function<bool()> deliver, QObject* parent)
    : QObject(parent),
      deliver_(std::move(deliver))
{
    hold_.setSingleShot(true);
    hold_.setInterval(holdMs);
    connect(&hold_, &QTimer::timeout, this, &ReportPacer::HoldEnded);
}

void ReportPacer::Note()
{
    // exchange returns the old flag, so only the first Note after a quiet spell posts a delivery;
    // later ones wait for the hold to end.
    if (held_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &ReportPacer::Deliver, Qt::QueuedConnection);
}

void ReportPacer::Deliver()
{
    deliver_();
    // The hold starts whatever deliver_ returned, so reports noted within the next holdMs wait for
    // HoldEnded and go out together.
    hold_.start();
}

// Released before looking: a report noted meanwhile either is delivered now or posts anew.
void ReportPacer::HoldEnded()
{
    held_ = false;
    // When nothing was delivered the flag stays clear, and the next Note posts at once; otherwise
    // the hold restarts unless a Note has already claimed the flag.
    if (deliver_() && !held_.exchange(true))
        hold_.start();
}

ClientServiceThread::ClientServiceThread(ClientLink link, QObject* parent)
    : QObject(parent),
      service_(new ClientService(std::move(link))),
      countPacer_(
          kHoldMs, [this] { return ShowCount(); }, this),
      linePacer_(
          kHoldMs, [this] { return DeliverLines(); }, this)
{
    thread_.setObjectName(QStringLiteral("client service"));
    service_->moveToThread(&thread_);
    // Deleted on its own thread, as the thread ends: its sockets and timers live there.
    connect(&thread_, &QThread::finished, service_, &QObject::deleteLater);
    // Noted on the service's thread.
    connect(service_, &ClientService::activeCountChanged, service_, [this](int count) {
        latestCount_ = count;
        countPacer_.Note();
    });
    connect(service_, &ClientService::serviceEvent, service_, [this](const QString& line) {
        {
            const std::lock_guard lock(linesMutex_);
            lines_.append(line);
        }
        linePacer_.Note();
    });
    thread_.start();
}

ClientServiceThread::~ClientServiceThread()
{
    service_->Stop();
    thread_.quit();
    thread_.wait();
}

void ClientServiceThread::DeliverReports()
{
    linePacer_.DeliverNow();
    countPacer_.DeliverNow();
}

bool ClientServiceThread::ShowCount()
{
    const int count = latestCount_;
    if (count == shownCount_)
        return false;
    shownCount_ = count;
    emit activeCountChanged(count);
    return true;
}

bool ClientServiceThread::DeliverLines()
{
    QStringList lines;
    {
        const std::lock_guard lock(linesMutex_);
        lines.swap(lines_);
    }
    for (const QString& line : lines)
        emit serviceEvent(line);
    return !lines.empty();
}
