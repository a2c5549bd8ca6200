#include "ProvisionHome.h"

#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "sqlengine/Engine.h"

#include <QDir>

namespace {

std::unique_ptr<sqlengine::Session> OpenSession(const QString& dataDir, const QString& database)
{
    return sqlengine::Session::open(dataDir.toStdString(), "sa", ReadSAPassword().toStdString(),
                                    database.toStdString());
}

qint64 AsInteger(const sqlengine::Value& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return qint64(*d);
    return -1;
}

}  // namespace

ProvisionHome::ProvisionHome()
{
    EditionCode = 51;
    IsServerMode = true;
    ActiveCount = 0;
    home_.copyShippedFiles();
    SetProgramHome(home_.path());
    previousPrompter_ = InstallPrompter(&prompter_);
    link_ = std::make_unique<TLinkData>(dataaccess::Backend::Embedded, dataDir());
    InstallLinkData(link_.get());
}

ProvisionHome::~ProvisionHome()
{
    InstallLinkData(nullptr);
    link_.reset();
    InstallPrompter(previousPrompter_);
    SetProgramHome(QString());
}

TLinkData& ProvisionHome::restartLink(dataaccess::Backend backend)
{
    InstallLinkData(nullptr);
    link_ = std::make_unique<TLinkData>(backend, dataDir());
    InstallLinkData(link_.get());
    return *link_;
}

QString ProvisionHome::dataDir() const
{
    return GetSQLServerDataDir();
}

QStringList ProvisionHome::databases() const
{
    const auto session = OpenSession(dataDir(), QStringLiteral("master"));
    const sqlengine::BatchResult result
        = session->execute("select name from master.dbo.sysdatabases order by name");
    QStringList names;
    for (const auto& row : result.resultSets.back().rows)
        names << QString::fromStdString(std::get<std::string>(row.at(0)));
    return names;
}

qint64 ProvisionHome::scalar(const QString& database, const QString& sql) const
{
    const auto session = OpenSession(dataDir(), database);
    const sqlengine::BatchResult result = session->execute(sql.toStdString());
    if (result.resultSets.empty() || result.resultSets.back().rows.empty())
        return -1;
    return AsInteger(result.resultSets.back().rows.front().at(0));
}

void ProvisionHome::execute(const QString& database, const QString& sql) const
{
    OpenSession(dataDir(), database)->execute(sql.toStdString());
}
