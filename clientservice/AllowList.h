#pragma once
// The client addresses and networks the service answers. Every handshake carries the sa
// password, so a shop can keep the port to its own machines.
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ClientAllowList {
public:
    // Everyone.
    ClientAllowList() = default;
    // Addresses ("10.0.0.5", "::1") and networks ("192.168.1.0/24") separated by commas or
    // blanks. Empty text allows everyone; entries that do not parse are listed in Invalid()
    // and allow nothing, so a list of mistakes closes the service rather than opening it.
    static ClientAllowList Parse(const QString& text);

    bool AllowsEveryone() const { return everyone_; }
    bool Allows(const QHostAddress& peer) const;
    const QStringList& Invalid() const { return invalid_; }

private:
    bool everyone_ = true;
    QList<QPair<QHostAddress, int>> networks_;
    QStringList invalid_;
};
