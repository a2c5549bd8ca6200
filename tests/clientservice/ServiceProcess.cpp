/*
 * Runs the client service host as a child process and talks to it over standard input and output.
 * The constructor reads the first line to learn the port. Each query writes one command line and
 * reads one reply line. The host stops and quits when its input reaches end of file, so closing
 * the child's input ends it; a child that hangs is killed.
 */
#include "ServiceProcess.h"

#include <QFile>
#include <QTextStream>

#include <unistd.h>

ServiceProcess::ServiceProcess(const QStringList& options)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(QMX_BIN_DIR "/../tests/bin/clientservice_host"), options);
    // If the start fails or no first line comes within 30 seconds, port_ stays 0.
    if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(30000))
        return;
    const QByteArray line = process_.readLine().trimmed();
    if (line.startsWith("port "))
        port_ = quint16(line.mid(5).toUInt());
}

ServiceProcess::~ServiceProcess()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ServiceProcess::ask(const QString& command)
{
    process_.write(command.toUtf8() + '\n');
    while (!process_.canReadLine()) {
        // A reply that doesn't come within 30 seconds yields an empty string, which rows turns
        // into -1 and stat into all -1 fields.
        if (!process_.waitForReadyRead(30000))
            return {};
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
}

int ServiceProcess::rows(const QString& where)
{
    bool ok = false;
    const int count = ask(QStringLiteral("rows ") + where).toInt(&ok);
    return ok ? count : -1;
}

ServiceProcess::Stat ServiceProcess::stat()
{
    const QStringList fields = ask(QStringLiteral("stat")).split(QLatin1Char(' '));
    Stat s;
    if (fields.size() != 7)
        return s;
    s.connections = fields[0].toInt();
    s.unsent = fields[1].toLongLong();
    s.recorded = fields[2].toLong();
    s.acceptCalls = fields[3].toLong();
    s.acceptFailures = fields[4].toLong();
    s.cannotAcceptLines = fields[5].toLong();
    s.residentKiB = fields[6].toLong();
    return s;
}

double ServiceProcess::cpuSeconds() const
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}
