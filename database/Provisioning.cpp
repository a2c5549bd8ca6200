/*
 * Prepares the database server for the program's first and later runs. For the embedded backend it
 * first makes sure an engine instance exists with a generated sa password. It then connects
 * AccListDB to master, asking the operator for the sa password if needed. It creates the sample,
 * account-list and template databases from shipped backup files when the account list is missing,
 * and leaves AccListDB on the account list. UpgradePackDatabase and AddDBVersion later restore a
 * newer template and record its version in DBVersion. Each failure is reported to the operator
 * through the prompter.
 */
#include "database/Provisioning.h"

#include "common/ProgramHome.h"

#include "database/BackendSetting.h"
#include "database/LinkDM.h"
#include "database/Probes.h"
#include "database/SqlHelpers.h"
#include "dataaccess/SqlQuote.h"
#include "common/ConfigFiles.h"
#include "common/Prompter.h"
#include "sqlengine/Engine.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

namespace {

const QString MasterDB = QStringLiteral("master");
const QString SampleDBName = QStringLiteral("QMXSM_Sample");
const QString PackDBName = QStringLiteral("QMXSMPack");
const QString Caption = QStringLiteral("提示");

const QString NotInstalledText = QStringLiteral(
    "本机尚未安装微软SQL Server 2000或其免费版本MSDE 2000数据库系统，\r\n"
    "请从蓝鹊公司网站(http://www.lanque.example)下载MSDE 2000，安装后再运行本软件。");
const QString NotRunningText
    = QStringLiteral("　　您在安装微软SQL Server 2000或其免费版本MSDE 2000数据库系\r\n"
                     "统后，可能尚未重新启动过Windows系统，SQL Server仍处于尚未运\r\n"
                     "行状态，请重新启动系统后，再试一次。\r\n\r\n"
                     "提示：在屏幕右下角的系统托盘中有一个小图标，图标象小机箱，其\r\n"
                     "右下方是个圆，圆中间为绿色三角形就代表SQL Server正在运行，没\r\n"
                     "有该图标，或图标的圆中间为红色小方块就代表尚未运行。");
const QString PasswordCaption = QStringLiteral("请输入SQL Server数据库的sa口令");
const QString PasswordPrompt = QStringLiteral("请输入SQL Server数据库的sa口令：");
const QString ConnectFailedText = QStringLiteral(
    "联接到SQL Server数据库失败，请检查SQL Server数据库是否启动，或者您输入的sa口令是否正确。");

constexpr int kPasswordLength = 24;  // 62 symbols: about 143 bits

// The password works for this run; the operator must know it will be asked for again.
QString PasswordNotStoredText()
{
    return QStringLiteral("sa口令正确，但不能写入登录文件") + GetClientIniFile()
           + QStringLiteral("，下次启动时还需要输入口令。");
}

QString MissingFileText(const QString& fileName)
{
    return QStringLiteral("您的安装目录下缺少文件：\"") + fileName
           + QStringLiteral("\"，请重新安装后再运行本软件。");
}

QString ShippedFile(const QString& dbName)
{
    // A database's shipped backup is "<dbName>.mdk" in the shipped files folder, with native
    // separators.
    return QDir::toNativeSeparators(ShippedFilePath(dbName + QStringLiteral(".mdk")));
}

bool ShippedFileExists(const QString& dbName)
{
    return QFileInfo(ShippedFile(dbName)).isFile();
}

// Whether the database exists; nothing when the catalog cannot be read. The catalog column
// is written in lower case, which every server collation accepts.
std::optional<bool> DatabaseExists(dataaccess::Connection& connection, const QString& dbName)
{
    try {
        const dataaccess::RowSet rows = connection.query(
            QStringLiteral(" select count(*) from master.dbo.sysdatabases  where name = N")
            + SqlText(dbName));
        // The count read from the first cell decides the answer. Any query error gives nullopt
        // instead, so each caller picks its own default for "unknown".
        return rows.firstValue().toInt() > 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Steps 1 to 4: sa connected to master, with the password that worked; false when the
// operator has been told why it cannot be done.
bool ConnectMaster(TLinkData& link, QString& password)
{
    // The stored password is tried first and silently. The install and run checks only come into
    // play once it fails.
    password = ReadSAPassword();
    const QString server = DatabaseServerName();
    if (link.ConnectAccListDB(server, MasterDB, password, false))
        return true;
    // "Not installed" is checked before "not running", so the operator sees the more basic cause
    // first.
    if (!IsSQLServerInstalled()) {
        ShowInfo(NotInstalledText, Caption);
        return false;
    }
    if (!IsSQLServerRunning()) {
        ShowInfo(NotRunningText, Caption);
        return false;
    }
    // The operator is asked again after each failed attempt. Cancelling the prompt is the only way
    // out without a connection.
    for (;;) {
        QString typed;
        if (!InputPassword(PasswordCaption, PasswordPrompt, typed))
            return false;
        if (link.ConnectAccListDB(server, MasterDB, typed, false)) {
            // If the typed password cannot be stored, the run still goes on with it, and the
            // operator is warned that it will be asked for again.
            if (!WriteSAPassword(typed))
                ShowInfo(PasswordNotStoredText(), Caption);
            password = typed;
            return true;
        }
        ShowInfo(ConnectFailedText, Caption);
    }
}

void RestoreSample(TLinkData& link)
{
    // An unknown catalog counts as "exists", so a database is never restored over one that may be
    // there.
    if (DatabaseExists(link.AccListDB(), SampleDBName).value_or(true))
        return;
    if (!ShippedFileExists(SampleDBName)) {
        ShowInfo(QStringLiteral("例子账文件不存在，不能创建例子账数据库。"), Caption);
        return;
    }
    if (!link.RestoreDatabase(ShippedFile(SampleDBName), SampleDBName))
        ShowInfo(QStringLiteral("创建例子账数据库失败。"), Caption);
}

bool RestoreAccountList(TLinkData& link, const QString& password)
{
    if (!ShippedFileExists(AccListDBName)) {
        ShowInfo(MissingFileText(AccListDBName + QStringLiteral(".mdk")), Caption);
        return false;
    }
    if (!link.RestoreDatabase(ShippedFile(AccListDBName), AccListDBName)) {
        ShowInfo(QStringLiteral("创建账套集数据库失败。"), Caption);
        return false;
    }
    // The account list is now restored, so AccListDB moves onto it. The AccList check and insert
    // below are unqualified and run there.
    if (!link.ConnectAccListDB(link.ServerName(), AccListDBName, password, false))
        return false;
    // Listed even when the sample database itself could not be made.
    if (QueryCount(
            link.AccListDB(),
            QStringLiteral(" select count(*) from AccList  where KeyID=1 and DBName='Sample'"))
        == 0)
        ExecuteSQL(
            link.AccListDB(),
            QStringLiteral(" insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, "
                           " LockFlag) values(1, 'Sample', '财务例子账', 0, 0, 0) "));
    return true;
}

bool RestorePack(TLinkData& link)
{
    if (!ShippedFileExists(PackDBName)) {
        ShowInfo(MissingFileText(PackDBName + QStringLiteral(".mdk")), Caption);
        return false;
    }
    if (!link.RestoreDatabase(ShippedFile(PackDBName), PackDBName)) {
        ShowInfo(QStringLiteral("创建模板数据库失败。"), Caption);
        return false;
    }
    return true;
}

bool CreateSystemDatabases(TLinkData& link, const QString& password)
{
    ShowWaiting(QStringLiteral("正在为第一次运行本软件创建数据库，"),
                QStringLiteral("请稍候......"));
    // The sample is restored first, and its failure does not fail provisioning. The template is
    // attempted even when the account list failed, but either failure makes the result false.
    RestoreSample(link);
    bool result = RestoreAccountList(link, password);
    if (!RestorePack(link))
        result = false;
    // The template restore leaves the connection in master; the account list's unqualified
    // statements need it back.
    if (result)
        result = link.ConnectAccListDB(link.ServerName(), AccListDBName, password, false);
    CloseWaiting();
    return result;
}

}  // namespace

QString GenerateSAPassword()
{
    static const QString symbols
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The system generator drawn with bounded() gives each of the 62 symbols the same chance at
    // each of the 24 positions.
    QRandomGenerator* random = QRandomGenerator::system();
    QString password;
    password.reserve(kPasswordLength);
    for (int i = 0; i < kPasswordLength; ++i)
        password += symbols.at(int(random->bounded(quint32(symbols.size()))));
    return password;
}

FirstStart PrepareEmbeddedInstance(const QString& dataDir)
{
    // An existing instance is never recreated, so its stored sa password stays valid.
    const std::string dir = dataDir.toStdString();
    if (sqlengine::Instance::exists(dir))
        return FirstStart::InstanceExisted;
    const QString password = GenerateSAPassword();
    // The password is stored before the instance is created. If it cannot be stored, no instance
    // is made whose password nobody knows.
    if (!WriteSAPassword(password))
        return FirstStart::Failed;
    try {
        sqlengine::Instance::create(dir, password.toStdString());
    } catch (const std::exception&) {
        return FirstStart::Failed;
    }
    return FirstStart::InstanceCreated;
}

bool ProvisionSystemDatabases(TLinkData& link)
{
    // Only the embedded backend prepares an instance. The ODBC backend goes straight to
    // connecting.
    if (link.backend() == dataaccess::Backend::Embedded
        && PrepareEmbeddedInstance(GetSQLServerDataDir()) == FirstStart::Failed) {
        ShowInfo(QStringLiteral("不能在数据目录中创建数据库实例，或不能写入登录文件：")
                     + GetSQLServerDataDir(),
                 Caption);
        return false;
    }
    QString password;
    if (!ConnectMaster(link, password))
        return false;

    // A sample database without an account list is a left-over of an unfinished first run;
    // it is rebuilt with the list. Only a catalog that answers "absent" counts.
    if (DatabaseExists(link.AccListDB(), AccListDBName) == std::optional<bool>(false)
        && DatabaseExists(link.AccListDB(), SampleDBName).value_or(false))
        ExecuteSQL(link.AccListDB(), QStringLiteral(" drop database [QMXSM_Sample] "));

    const std::optional<bool> accListExists = DatabaseExists(link.AccListDB(), AccListDBName);
    // An account list that is present, or that cannot be ruled out, is connected to instead of
    // recreated. Only a definite "absent" leads to creating the system databases.
    if (accListExists.value_or(true)) {
        if (link.ConnectAccListDB(link.ServerName(), AccListDBName, password, false))
            return true;
        ShowInfo(QStringLiteral("联接到账套集数据库失败，不能运行本软件。"), Caption);
        return false;
    }
    return CreateSystemDatabases(link, password);
}

QString GetPackVersion(TLinkData& link)
{
    const dataaccess::RowSet rows = link.AccListDB().query(
        QStringLiteral(" select max(Version) as Version  from QMXSMAccList.dbo.DBVersion where "
                       "Version like 'PKV%'"));
    const QVariant version = rows.firstValue();
    // A null or empty maximum, meaning no "PKV" rows, reads as DefaultPackVersion.
    if (version.isNull() || version.toString().isEmpty())
        return DefaultPackVersion;
    return version.toString();
}

void UpgradePackDatabase(TLinkData& link)
{
    // The comparison is ordinal and case-sensitive. A stored version equal to or above PackVersion
    // means no upgrade.
    if (GetPackVersion(link).compare(PackVersion, Qt::CaseSensitive) >= 0)
        return;
    if (!ShippedFileExists(PackDBName)) {
        ShowInfo(MissingFileText(PackDBName + QStringLiteral(".mdk")), Caption);
        return;
    }
    if (!link.RestoreDatabase(ShippedFile(PackDBName), PackDBName)) {
        ShowInfo(QStringLiteral("升级模板数据库失败，请重新启动机器后再试一次。"), Caption);
        return;
    }
    // The restore leaves AccListDB off the account list. Reconnecting with the remembered password
    // sends AddDBVersion's unqualified DBVersion insert to the right database.
    link.ConnectAccListDB(link.ServerName(), AccListDBName, link.SAPassword(), false);
    AddDBVersion(link, PackVersion);
}

void AddDBVersion(TLinkData& link, const QString& version)
{
    // The new KeyID is computed in the same batch as the maximum KeyID plus one, which is 1 for an
    // empty table. The release date is the server's current date cast to smalldatetime.
    ExecuteSQL(link.AccListDB(),
               QStringLiteral(" declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from "
                              "DBVersion  insert into DBVersion(KeyID,Version,ReleaseDate)  "
                              "values( @MaxID,'")
                   + SqlEscape(version) + QStringLiteral("',cast(getdate() as smalldatetime)) "));
}
