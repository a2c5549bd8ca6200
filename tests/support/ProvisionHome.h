#pragma once
// A program directory with the shipped backups, a scripted prompter and a link on the
// embedded engine in its "Data" folder: what provisioning meets on a fresh machine.
#include "TempHome.h"
#include "database/LinkDM.h"
#include "database/Probes.h"
#include "ScriptedPrompter.h"

#include <QStringList>

#include <memory>

class ProvisionHome {
public:
    ProvisionHome();
    ~ProvisionHome();
    ProvisionHome(const ProvisionHome&) = delete;
    ProvisionHome& operator=(const ProvisionHome&) = delete;

    const TempHome& home() const { return home_; }
    ScriptedPrompter& prompter() { return prompter_; }
    TLinkData& link() { return *link_; }
    // A new link, as a new start of the program would make.
    TLinkData& restartLink(dataaccess::Backend backend = dataaccess::Backend::Embedded);
    QString dataDir() const;

    // Databases in the instance's catalog, asked on a session of its own.
    QStringList databases() const;
    // One integer from a query on a session of its own in the given database.
    qint64 scalar(const QString& database, const QString& sql) const;
    void execute(const QString& database, const QString& sql) const;

private:
    TempHome home_;
    ScriptedPrompter prompter_;
    Prompter* previousPrompter_;
    std::unique_ptr<TLinkData> link_;
};

// The instance's probe answers, switchable per test.
class FakeProbe : public SqlServerProbe {
public:
    QString setupPath() override { return {}; }
    bool installed() override
    {
        ++installedAsked;
        return isInstalled;
    }
    bool running() override
    {
        ++runningAsked;
        return isRunning;
    }

    bool isInstalled = true;
    bool isRunning = true;
    int installedAsked = 0;
    int runningAsked = 0;
};
