#include "clientservice/HostNames.h"

std::optional<QString> HostNames::Known(const QString& address, qint64 now) const
{
    const auto it = known_.constFind(address);
    if (it == known_.constEnd() || now - it->at > keepMs_)
        return std::nullopt;
    return it->name;
}

bool HostNames::Await(const QString& address, quint16 port)
{
    const bool start = !waiting_.contains(address);
    QList<quint16>& ports = waiting_[address];
    if (!ports.contains(port))
        ports.append(port);
    return start;
}

QList<quint16> HostNames::Answer(const QString& address, const QString& name, qint64 now)
{
    Prune(now);
    known_.insert(address, {name, now});
    return waiting_.take(address);
}

// Names too old to use go, so many addresses seen once do not pile up.
void HostNames::Prune(qint64 now)
{
    if (now - lastPrune_ < keepMs_)
        return;
    lastPrune_ = now;
    known_.removeIf([&](const auto& it) { return now - it.value().at > keepMs_; });
}
