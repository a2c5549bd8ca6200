#pragma once
// After a burst of connections has gone, the heap they used stays with malloc for the next
// one (tens of MiB after a thousand clients). Once the service is quiet again it is handed
// back to the system, at most every so often: trimming costs a few milliseconds.
#include <QtGlobal>

#include <algorithm>

class HeapReturnPolicy {
public:
    struct Settings {
        int burstConnections = 64;  // a peak at least this high is a burst
        int quietConnections = 8;   // at most this many left: the burst is over
        qint64 quietMs = 1000;      // how long the service stays quiet before trimming
        qint64 minIntervalMs = 10000;
    };

    HeapReturnPolicy() = default;
    explicit HeapReturnPolicy(const Settings& settings) : settings_(settings) {}

    const Settings& Limits() const { return settings_; }
    // Called whenever the number of connections changes.
    void NoteConnections(int connections)
    {
        current_ = connections;
        if (connections > peak_)
            peak_ = connections;
    }
    // A burst has ended: the service should look again after QuietMs.
    bool BurstEnded() const
    {
        return peak_ >= settings_.burstConnections && current_ <= settings_.quietConnections;
    }
    // Milliseconds to wait before trimming at nowMs: 0 when due now, -1 when no burst ended.
    qint64 WaitBeforeTrim(qint64 nowMs) const
    {
        if (!BurstEnded())
            return -1;
        if (lastTrimMs_ < 0)
            return 0;
        return std::max<qint64>(0, lastTrimMs_ + settings_.minIntervalMs - nowMs);
    }
    void NoteTrimmed(qint64 nowMs)
    {
        peak_ = current_;
        lastTrimMs_ = nowMs;
    }

private:
    Settings settings_;
    int current_ = 0;
    int peak_ = 0;
    qint64 lastTrimMs_ = -1;
};

// Hands the free pages of malloc's heap back to the system where the C library can (glibc);
// false where it cannot or nothing was returned.
bool ReturnFreeHeap();
