#include "clientservice/ServiceThread.h"

#include "clientservice/ClientService.h"

ClientServiceThread::ClientServiceThread(ClientLink link, QObject* parent)
    : QObject(parent),
      service_(new ClientService(std::move(link)))
{
    thread_.setObjectName(QStringLiteral("client service"));
    service_->moveToThread(&thread_);
    // Deleted on its own thread, as the thread ends: its sockets and timers live there.
    connect(&thread_, &QThread::finished, service_, &QObject::deleteLater);
    thread_.start();
}

ClientServiceThread::~ClientServiceThread()
{
    service_->Stop();
    thread_.quit();
    thread_.wait();
}
