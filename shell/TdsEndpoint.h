#pragma once
// The database endpoint for the client programs, started and stopped with the client service
// when the embedded engine is the database server. Its state is one line of text for the
// status bar and the headless log.
#include <QObject>
#include <QString>

#include <memory>

class ClientAllowList;
class TLinkData;
struct TdsServerSettings;
namespace tds {
class Endpoint;
struct EndpointSettings;
}  // namespace tds

class TTdsEndpoint : public QObject {
    Q_OBJECT
public:
    TTdsEndpoint(TLinkData& link, QObject* parent = nullptr);
    ~TTdsEndpoint() override;

    // With the server INI file's [TdsServer] settings; a port that cannot be opened is
    // reported through stateChanged and nothing else stops.
    void Start(const ClientAllowList& allowList);
    void Stop();
    bool IsListening() const;
    quint16 Port() const;
    const QString& StateText() const { return state_; }

signals:
    void stateChanged(const QString& text);

private:
    void SetState(const QString& text);
    // The certificate and key files, relative to the program directory.
    static void SetIdentity(const TdsServerSettings& settings, tds::EndpointSettings& listen);

    TLinkData& link_;
    std::unique_ptr<tds::Endpoint> endpoint_;
    QString state_;
};
