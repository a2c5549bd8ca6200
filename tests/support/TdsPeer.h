#pragma once
// The scripted TDS server (tests/support/tdspeer) in a child process, and a FreeTDS
// configuration of its own in a temporary folder, so nothing under /etc is read.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "OdbcDrivers.h"

#include <optional>

class TdsPeer {
public:
    // script: the peer's JSON script (see tdspeer/script.py).
    explicit TdsPeer(const QByteArray& script);
    ~TdsPeer();
    TdsPeer(const TdsPeer&) = delete;
    TdsPeer& operator=(const TdsPeer&) = delete;

    bool started() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // A DSN-less ODBC text for FreeTDS to the peer; extra is appended (";Key=Value...").
    QString odbcText(const QString& database, const QString& password,
                     const QString& extra = QString()) const;
    // What the peer received, one object per request ("event": login, batch, attention,
    // transaction), in order.
    QList<QJsonObject> events() const;
    QStringList batches() const;

    // FreeTDS as unixODBC registers it.
    static std::optional<OdbcDriver> freeTdsDriver();

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QByteArray ownConf_;
    QByteArray previousConf_;
};
