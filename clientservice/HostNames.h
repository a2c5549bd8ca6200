#pragma once
// Host names of client addresses as the name service gave them, kept a while so a client that
// logs in again and again costs one lookup, not one per login. Each address has at most one
// lookup under way; the ports whose rows wait for its answer are kept with it.
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class HostNames {
public:
    explicit HostNames(qint64 keepMs) : keepMs_(keepMs) {}

    // The name known for `address` (empty when the name service knows none); nothing when it
    // must be looked up, or is being looked up.
    std::optional<QString> Known(const QString& address, qint64 now) const;
    // Notes that the rows of `port` wait for the name of `address`. True when a lookup must
    // start; false when one is already under way.
    bool Await(const QString& address, quint16 port);
    // Stores the answer and hands back the ports that waited for it.
    QList<quint16> Answer(const QString& address, const QString& name, qint64 now);
    int Pending() const { return int(waiting_.size()); }

private:
    struct Entry {
        QString name;
        qint64 at = 0;
    };
    void Prune(qint64 now);

    qint64 keepMs_;
    QHash<QString, Entry> known_;
    QHash<QString, QList<quint16>> waiting_;
    qint64 lastPrune_ = 0;
};
