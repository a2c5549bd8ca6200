#include "shell/TdsEndpoint.h"

#include "clientservice/AllowList.h"
#include "common/ConfigFiles.h"
#include "database/LinkDM.h"
#include "tdsserver/Endpoint.h"

#include <QDir>
#include <QHostAddress>

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

TTdsEndpoint::TTdsEndpoint(TLinkData& link, QObject* parent) : QObject(parent), link_(link) {}

TTdsEndpoint::~TTdsEndpoint()
{
    Stop();
}

void TTdsEndpoint::SetState(const QString& text)
{
    state_ = text;
    emit stateChanged(text);
}

void TTdsEndpoint::Start(const ClientAllowList& allowList)
{
    if (endpoint_)
        return;
    // With another database server, that server answers the client programs itself.
    if (link_.backend() != dataaccess::Backend::Embedded)
        return;
    const TdsServerSettings settings = ReadTdsServerSettings();
    if (!settings.enabled) {
        SetState(QStringLiteral("TDS数据库端口未启用"));
        return;
    }
    if (settings.port < 1 || settings.port > kHighestPort) {
        SetState(QStringLiteral("TDS数据库端口%1无法启动：端口号必须在1到65535之间。")
                     .arg(settings.port));
        return;
    }
    tds::EndpointSettings listen;
    listen.port = quint16(settings.port);
    if (!allowList.AllowsEveryone()) {
        // The listener's threads ask; the list is a copy of its own, never changed.
        listen.allows = [list = allowList](const std::string& address) {
            return list.Allows(QHostAddress(QString::fromStdString(address)));
        };
    }
    SetIdentity(settings, listen);
    endpoint_ = std::make_unique<tds::Endpoint>(link_.engineDataDir().toStdString(), listen);
    if (!endpoint_->start()) {
        const QString reason = QString::fromStdString(endpoint_->error());
        endpoint_.reset();
        SetState(QStringLiteral("TDS数据库端口%1无法启动：%2").arg(settings.port).arg(reason));
        return;
    }
    // Without its certificate the port still serves the clients that do not ask to encrypt.
    const QString tlsError = QString::fromStdString(endpoint_->encryptionError());
    if (!tlsError.isEmpty())
        SetState(QStringLiteral("TDS数据库端口：%1（无法加密：%2）")
                     .arg(endpoint_->port())
                     .arg(tlsError));
    else
        SetState(QStringLiteral("TDS数据库端口：%1").arg(endpoint_->port()));
}

void TTdsEndpoint::SetIdentity(const TdsServerSettings& settings, tds::EndpointSettings& listen)
{
    const QDir home(GetExePath());
    const auto path = [&](const QString& file) {
        return file.isEmpty() ? std::string()
                              : QDir::cleanPath(home.absoluteFilePath(file)).toStdString();
    };
    listen.certificateFile = path(settings.certificate);
    listen.keyFile = path(settings.key);
    // Only the program's own pair is made; a configured one that is missing is an error to see.
    listen.makeMissingCertificate
        = settings.certificate == ServerIniDefaultOf(IniKeys::TdsCertificate)
          && settings.key == ServerIniDefaultOf(IniKeys::TdsKey);
}

void TTdsEndpoint::Stop()
{
    if (!endpoint_)
        return;
    endpoint_.reset();
    SetState(QStringLiteral("TDS数据库端口已停止"));
}

bool TTdsEndpoint::IsListening() const
{
    return endpoint_ && endpoint_->listening();
}

quint16 TTdsEndpoint::Port() const
{
    return endpoint_ ? endpoint_->port() : 0;
}
