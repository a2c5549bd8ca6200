#include "TdsPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

}  // namespace

TdsPeer::TdsPeer(const QByteArray& script) : previousConf_(qgetenv("FREETDSCONF"))
{
    if (!dir_.isValid() || !writeFile(dir_.filePath("script.json"), script)
        || !writeFile(dir_.filePath("freetds.conf"), "[global]\n\ttext size = 64512\n"))
        return;
    ownConf_ = QFile::encodeName(dir_.filePath("freetds.conf"));
    qputenv("FREETDSCONF", ownConf_);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own interpreter: the peer needs nothing beyond its standard library.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // -B: no byte-code files in the source tree.
    process_.start(python, {QStringLiteral("-B"),
                            QStringLiteral(QMX_SOURCE_DIR "/tests/support/tdspeer/peer.py"),
                            dir_.filePath("script.json"), dir_.filePath("peer.log")});
    // The peer prints its port once it listens; a broken peer ends instead.
    while (process_.waitForReadyRead(30000)) {
        if (!process_.canReadLine())
            continue;
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("port "))
            port_ = quint16(line.mid(5).toUInt());
        break;
    }
}

TdsPeer::~TdsPeer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();  // the peer ends when its input closes
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    // A peer made meanwhile has put its own configuration in force: it stays.
    if (ownConf_.isEmpty() || qgetenv("FREETDSCONF") != ownConf_)
        return;
    if (previousConf_.isEmpty())
        qunsetenv("FREETDSCONF");
    else
        qputenv("FREETDSCONF", previousConf_);
}

std::optional<OdbcDriver> TdsPeer::freeTdsDriver()
{
    return RegisteredOdbcDriver(QStringLiteral("FreeTDS"));
}

QString TdsPeer::odbcText(const QString& database, const QString& password,
                          const QString& extra) const
{
    const std::optional<OdbcDriver> driver = freeTdsDriver();
    return QStringLiteral("%1;Server=127.0.0.1;Port=%2;Database=%3;UID=sa;PWD={%4};"
                          "TDS_Version=7.4;ClientCharset=UTF-8")
               .arg(driver ? driver->connectionKey() : QStringLiteral("Driver={FreeTDS}"))
               .arg(port_)
               .arg(database, password)
           + extra;
}

QList<QJsonObject> TdsPeer::events() const
{
    QFile f(QDir(dir_.path()).filePath("peer.log"));
    QList<QJsonObject> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

QStringList TdsPeer::batches() const
{
    QStringList out;
    for (const QJsonObject& e : events()) {
        if (e.value("event").toString() == QLatin1String("batch"))
            out << e.value("text").toString();
    }
    return out;
}
