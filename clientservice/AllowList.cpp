/*
 * Parses an allow list of addresses and subnets and checks client peers against it. Parse splits
 * the text and turns each bare address into a one-host network. Allows matches a peer against each
 * network kept, after IPv4-mapped IPv6 addresses are made plain IPv4.
 */
#include "clientservice/AllowList.h"

#include <QRegularExpression>

namespace {

// An IPv4 peer seen through an IPv6 listener compares as the IPv4 address it is.
QHostAddress Plain(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

ClientAllowList ClientAllowList::Parse(const QString& text)
{
    ClientAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    list.everyone_ = entries.isEmpty();
    for (const QString& entry : entries) {
        QPair<QHostAddress, int> network = entry.contains(QLatin1Char('/'))
                                               ? QHostAddress::parseSubnet(entry)
                                               : QPair<QHostAddress, int>(QHostAddress(entry), -1);
        if (network.first.isNull()) {
            list.invalid_ << entry;
            continue;
        }
        // Network bases are made plain as well, so they compare with plain peers.
        network.first = Plain(network.first);
        if (network.second < 0)
            network.second = network.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
        list.networks_ << network;
    }
    return list;
}

bool ClientAllowList::Allows(const QHostAddress& peer) const
{
    if (everyone_)
        return true;
    const QHostAddress address = Plain(peer);
    for (const auto& network : networks_) {
        if (address.isInSubnet(network))
            return true;
    }
    return false;
}
