/*
 * Creates a new account set's database and fills it step by step. CreateAccountSet runs a
 * Creation, which first clears a database left by an earlier creation that was cut short, refuses
 * a database that already exists, and writes a marker file. It then runs the steps from StepsFor
 * in order, reporting progress through the hooks. Each step is guarded, so exceptions and
 * swallowed errors become a reason. The first failure drops the new database when one exists,
 * removes the marker and returns the step with a message.
 */
#include "wizard/AccSetCreation.h"

#include "accounts/AccountList.h"
#include "accounts/CreationMarker.h"
#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SqlHelpers.h"
#include "database/SystemReasons.h"
#include "dataaccess/SqlQuote.h"
#include "common/ProgramHome.h"
#include "wizard/BaseDataCopy.h"
#include "wizard/SeedingSteps.h"

#include <QDir>
#include <QFile>
#include <exception>
#include <vector>

namespace {

const QString kCreateFailed = QStringLiteral("数据库创建失败！");

// Eight fixed steps come first, then either the base-data copy or three default-data steps, then
// reports and listing. Without copying there are 13 steps; with copying there are 11.
std::vector<CreationStep> StepsFor(const NewAccSetParams& params)
{
    std::vector<CreationStep> steps {CreationStep::CreateDatabase, CreationStep::AdminPassword,
                                     CreationStep::Options,        CreationStep::TemplateFiles,
                                     CreationStep::Privileges,     CreationStep::BillForms,
                                     CreationStep::BillTypes,      CreationStep::VoucherWords};
    if (params.CopiesBaseData()) {
        steps.push_back(CreationStep::CopyBaseData);
    } else {
        steps.push_back(CreationStep::Subjects);
        steps.push_back(CreationStep::GoodsSubGroups);
        steps.push_back(CreationStep::Dictionaries);
    }
    steps.push_back(CreationStep::Reports);
    // Listing comes last, so a set appears in the account list only after every other step has
    // worked; the marker checks rely on this.
    steps.push_back(CreationStep::ListAccSet);
    return steps;
}

bool IsListedCode(TLinkData& link, const QString& code)
{
    return AccListHasCode(link, code);
}

// An empty file whose existence alone marks a creation in progress. If it cannot be opened,
// nothing is written and creation goes on without it.
void MarkCreationStarted(const NewAccSetParams& params)
{
    QFile marker(CreationMarkerPath(params));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
}

class Creation {
public:
    // A copier given in the hooks wins; otherwise the installed one is used, and that one may be
    // empty.
    Creation(TLinkData& link, const NewAccSetParams& params, const CreationHooks& hooks)
        : link_(link),
          params_(params),
          hooks_(hooks),
          copier_(hooks.CopyBaseData ? hooks.CopyBaseData : InstalledBaseDataCopier())
    {
    }

    TCreationResult run()
    {
        // This is checked before anything is touched, so a missing copier leaves neither a
        // database nor a marker.
        if (params_.CopiesBaseData() && !copier_)
            return {CreationError::CopyUnavailable, CreationStep::CopyBaseData,
                    QStringLiteral("复制基础资料数据的功能尚不可用。")};
        clearCutShortCreation();
        // This is checked after the cleanup, so a half-made leftover for this code no longer
        // blocks it.
        if (databaseExists())
            return {CreationError::DatabaseExists, CreationStep::CreateDatabase,
                    QStringLiteral("用\"账套代号\"将要创建的数据库在数据库系统中已经存在，"
                                   "请选用别的账套代号。")};
        const std::vector<CreationStep> steps = StepsFor(params_);
        MarkCreationStarted(params_);
        // Progress gets the step, its zero-based index and the total before the step runs; e.g.
        // the first call is (CreateDatabase, 0, 13) without copying.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (hooks_.Progress)
                hooks_.Progress(steps[i], int(i), int(steps.size()));
            if (!runGuarded(steps[i])) {
                // A failed CreateDatabase drops only when the database exists after the attempt
                // (created_). A failure at any later step always drops.
                if (steps[i] != CreationStep::CreateDatabase || created_)
                    dropNewDatabase();
                QFile::remove(CreationMarkerPath(params_));
                // A failure at CreateDatabase is reported as DatabaseNotCreated and any other as
                // StepFailed. The message is kCreateFailed with failureLine on a second line.
                return {steps[i] == CreationStep::CreateDatabase ? CreationError::DatabaseNotCreated
                                                                 : CreationError::StepFailed,
                        steps[i], kCreateFailed + QLatin1Char('\n') + failureLine(steps[i])};
            }
        }
        QFile::remove(CreationMarkerPath(params_));
        return {};
    }

private:
    // A failed step keeps the database's reason for the operator.
    bool runGuarded(CreationStep step)
    {
        // When a step returns false without setting reason_ itself, swallowed.Last() supplies the
        // reason.
        const TSwallowedErrors swallowed;
        try {
            if (runStep(step))
                return true;
            if (reason_.isEmpty())
                reason_ = swallowed.Last();
        } catch (const dataaccess::DbError& e) {
            reason_ = e.text();
        } catch (const std::exception& e) {
            reason_ = QString::fromUtf8(e.what());
        }
        return false;
    }

    // The second line of a failure: the copy's own reason, or the step and why it failed.
    QString failureLine(CreationStep step) const
    {
        // A message from the base-data copy replaces the step line entirely.
        if (!copyMessage_.isEmpty())
            return copyMessage_;
        const QString line = QStringLiteral("失败的步骤：") + CreationStepName(step);
        if (reason_.isEmpty())
            return line;
        // The stored reason passes through ExplainSystemReason before it is appended after the
        // step's name.
        return line + QStringLiteral("，原因：") + ExplainSystemReason(reason_);
    }

    bool runStep(CreationStep step)
    {
        dataaccess::Connection& userDB = link_.UserDB();
        switch (step) {
        case CreationStep::CreateDatabase:
            return createDatabase();
        case CreationStep::AdminPassword:
            return setAdminPassword();
        case CreationStep::Options:
            return saveOptions();
        case CreationStep::TemplateFiles:
            // Copies the print templates from T_TempFile in the QMXSMPack database into the new
            // database's table.
            return ExecuteSQL(userDB,
                              QStringLiteral(" insert into T_TempFile(KeyID,TypeName,TempName,"
                                             "TempFile,Remark,Version,EditDate)  select KeyID,"
                                             "TypeName,TempName,TempFile,Remark,Version,EditDate"
                                             "  from [QMXSMPack]..T_TempFile "));
        case CreationStep::Privileges:
            return InitPriv(userDB);
        case CreationStep::BillForms:
            return InitBillForm(userDB);
        case CreationStep::BillTypes:
            return InitBillType(userDB);
        case CreationStep::VoucherWords:
            return InitVouWord(userDB, params_.VoucherWordGroup);
        case CreationStep::Subjects:
            return InitSubject(userDB, params_);
        case CreationStep::GoodsSubGroups:
            return InitGoodsSubGp(userDB, params_.Chart);
        case CreationStep::Dictionaries:
            return InitDict(userDB);
        case CreationStep::CopyBaseData:
            return copyBaseData();
        case CreationStep::Reports:
            return InitReport(userDB, params_.Chart);
        case CreationStep::ListAccSet:
            return insertAccList();
        }
        // Reached only for a value outside the enumeration, which counts as a failed step.
        return false;
    }

    // A creation killed before it could clean up leaves its database unlisted and its marker
    // behind: that database is a half-made one of ours, cleared so the code can be used again.
    void clearCutShortCreation()
    {
        // No marker means that no earlier creation of this code was cut short.
        if (!QFile::exists(CreationMarkerPath(params_)))
            return;
        // An unlisted code with a database has that database dropped. A listed code means the
        // earlier creation finished, and the marker goes. If the drop fails, the marker stays and
        // the existence check in run refuses the code.
        const bool listed = IsListedCode(link_, params_.Code);
        if (!listed && databaseExists())
            dropNewDatabase();
        if (listed || !databaseExists())
            QFile::remove(CreationMarkerPath(params_));
    }

    bool databaseExists()
    {
        // Counts master's databases with this name; a count of one or more means the name is
        // taken.
        return QueryCount(link_.AccListDB(),
                          QStringLiteral("select count(*) from master.dbo.sysdatabases where name=")
                              + SqlText(params_.DatabaseName()))
               >= 1;
    }

    bool createDatabase()
    {
        const QString dataDir = link_.GetDataDir();
        const QString dbName = params_.DatabaseName();
        // The data and log files go into the server's data folder, named after the database with
        // .mdf and _log.ldf endings.
        const QString base = dataDir + QDir::separator() + dbName;
        const QString templateBackup
            = QDir::toNativeSeparators(ShippedFilePath(QStringLiteral("QMXSMTemp.mdk")));
        // The database would only say what the failed restore left behind.
        if (!QFile::exists(templateBackup)) {
            reason_ = QStringLiteral("文件或文件夹不存在：") + templateBackup;
            return false;
        }
        const QString script
            = CreateAccSetScript(dbName, templateBackup, base + QStringLiteral(".mdf"),
                                 base + QStringLiteral("_log.ldf"));
        if (hooks_.Diagnostics)
            hooks_.Diagnostics(dataDir, script);
        // Our own session on an older database would hold it open.
        link_.UserDB().close();
        const bool restored = ExecuteSQL(link_.AccListDB(), script);
        // A batch that stopped early has left the account-list connection in master.
        if (!restored)
            ExecuteSQL(link_.AccListDB(), QStringLiteral("use QMXSMAccList"));
        // created_ records whether the database exists after the attempt, even a failed one, so
        // run knows whether there is something to drop.
        created_ = databaseExists();
        // The step succeeds only when the script ran, the database exists, and the user connection
        // switched to it; every later step uses that connection.
        return restored && created_ && link_.ConnectUserDB(dbName, false);
    }

    bool setAdminPassword()
    {
        // An empty password keeps the template's administrator as it is.
        if (params_.Password.isEmpty())
            return true;
        // Sets the password of the operator row with KeyID 1, quoted through SqlText.
        return ExecuteSQL(link_.UserDB(), QStringLiteral("update T_Operator set Password=")
                                              + SqlText(params_.Password)
                                              + QStringLiteral(" where KeyID=1"));
    }

    bool saveOptions()
    {
        // One commit for all options instead of one per new option.
        dataaccess::Connection& userDB = link_.UserDB();
        // The options are written inside one transaction. The start date is inserted after the
        // commit, outside the transaction.
        userDB.beginTransaction();
        try {
            if (writeOptions()) {
                userDB.commit();
                // A failing start-date insert returns false without a rollback, since the options
                // are already committed.
                return ExecuteSQL(userDB, StartDateStatement(params_.StartDate()));
            }
        } catch (const std::exception&) {
        }
        // Reached when writeOptions returns false or anything throws, including commit.
        try {
            userDB.rollback();
        } catch (const std::exception&) {
            // A failed save inside has rolled back already.
        }
        return false;
    }

    bool writeOptions()
    {
        const auto entries = AccSetOptionEntries(params_);
        TOptions options(link_.UserDB());
        for (const auto& [name, value] : entries)
            options.SetValue(name, value);
        if (!options.Save())
            return false;
        // A new option that could not be inserted is silently missing: look for each.
        options.Close();
        // U+FFFF serves as the default for an option that is absent, so such an option reads
        // differently from any value that was written.
        const QString missing(QChar(0xFFFF));
        for (const auto& [name, value] : entries) {
            // Every option is compared with the value written, and a single mismatch fails the
            // step.
            if (options.GetValue(name, missing) != value)
                return false;
        }
        return true;
    }

    bool copyBaseData()
    {
        // The copy's message is stored for failureLine, and bool(copied) is the step's result.
        const TCopyResult copied = copier_(link_, params_);
        copyMessage_ = copied.Message;
        return bool(copied);
    }

    // Registers the set's code and name in the account list, which makes the set listed.
    bool insertAccList() { return bool(AddAccListRow(link_, params_.Code, params_.Name)); }

    void dropNewDatabase()
    {
        // The user connection is closed so it does not hold the database open. The drop runs from
        // master, and the account-list connection then returns to QMXSMAccList; none of these
        // results is checked.
        link_.UserDB().close();
        dataaccess::Connection& accList = link_.AccListDB();
        ExecuteSQL(accList, QStringLiteral("use master"));
        ExecuteSQL(accList, QStringLiteral("drop database ") + SqlName(params_.DatabaseName()));
        ExecuteSQL(accList, QStringLiteral("use QMXSMAccList"));
    }

    TLinkData& link_;
    const NewAccSetParams& params_;
    const CreationHooks& hooks_;
    BaseDataCopier copier_;
    // Whether the database existed after the create step; it guards the drop after a failed
    // create.
    bool created_ = false;
    // The base-data copy's message, shown in place of the step line.
    QString copyMessage_;
    // The database's or exception's text for the failed step.
    QString reason_;
};

}  // namespace

QString CreationMarkerPath(const NewAccSetParams& params)
{
    // The marker's path derives from the database name alone.
    return CreationMarkerPathOf(params.DatabaseName());
}

bool LeftByCutShortCreation(TLinkData& link, const QString& code)
{
    // True only when the marker exists and the code is unlisted. A finished creation is listed,
    // and a failed one that cleaned up has removed its marker.
    return QFile::exists(CreationMarkerPathOf(AccountSetDBName(code))) && !IsListedCode(link, code);
}

BaseDataCopier& InstalledBaseDataCopier()
{
    // One shared copier, starting as CopyBaseDataFromAccSet and returned by reference so it can be
    // replaced.
    static BaseDataCopier copier = CopyBaseDataFromAccSet;
    return copier;
}

// These names appear in the operator's failure line after "失败的步骤：".
QString CreationStepName(CreationStep step)
{
    switch (step) {
    case CreationStep::CreateDatabase:
        return QStringLiteral("创建数据库");
    case CreationStep::AdminPassword:
        return QStringLiteral("管理员口令");
    case CreationStep::Options:
        return QStringLiteral("账套选项");
    case CreationStep::TemplateFiles:
        return QStringLiteral("打印模板");
    case CreationStep::Privileges:
        return QStringLiteral("权限");
    case CreationStep::BillForms:
        return QStringLiteral("单据格式");
    case CreationStep::BillTypes:
        return QStringLiteral("单据类型");
    case CreationStep::VoucherWords:
        return QStringLiteral("凭证字");
    case CreationStep::Subjects:
        return QStringLiteral("会计科目");
    case CreationStep::GoodsSubGroups:
        return QStringLiteral("商品子类");
    case CreationStep::Dictionaries:
        return QStringLiteral("数据字典");
    case CreationStep::CopyBaseData:
        return QStringLiteral("复制基础资料");
    case CreationStep::Reports:
        return QStringLiteral("报表");
    case CreationStep::ListAccSet:
        return QStringLiteral("登记账套");
    }
    return {};
}

QList<QPair<QString, QString>> AccSetOptionEntries(const NewAccSetParams& params)
{
    // Booleans are stored as "1" or "0".
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString year = QString::number(params.StartYear);
    const QString month = QString::number(params.StartMonth);
    // The start, CW work and YW work year and month options all get the same two values.
    QList<QPair<QString, QString>> entries {
        {QStringLiteral("GeneralTaxpayer"), flag(params.Taxpayer == TaxpayerKind::General)},
        {QStringLiteral("YWCWBind"), flag(params.Use == TradeFinanceUse::Combined)},
        {QStringLiteral("TradIsFZHS"),
         flag(params.TraderMode == TraderSubjectMode::AuxiliaryLedger)},
        {QStringLiteral("AccSetName"), params.Name},
        {QStringLiteral("StartYear"), year},
        {QStringLiteral("StartMonth"), month},
        {QStringLiteral("CWWorkYear"), year},
        {QStringLiteral("CWWorkMonth"), month},
        {QStringLiteral("YWWorkYear"), year},
        {QStringLiteral("YWWorkMonth"), month},
        {QStringLiteral("YWTaxRate"), params.TaxRate},
        {QStringLiteral("CWCalendarKind"), QStringLiteral("0")},
        {QStringLiteral("CWClearPLKind"), flag(params.ClearPL == ClearPLKind::BySheet)},
        {QStringLiteral("CWVouAudiKind"), flag(params.Audit == VoucherAudit::DifferentOperators)},
    };
    // One SubGrade entry per level, SubGrade1 upward. Level 1 always takes kLevel1Length, whatever
    // LevelLengths[0] holds.
    for (int level = 0; level < kLevelCount; ++level)
        entries.append({QStringLiteral("SubGrade%1").arg(level + 1),
                        QString::number(level == 0 ? kLevel1Length : params.LevelLengths[level])});
    const CorpInfo& corp = params.Corp;
    entries += QList<QPair<QString, QString>> {
        {QStringLiteral("CorpName"), corp.Name},
        {QStringLiteral("CorpLegalRep"), corp.LegalRep},
        {QStringLiteral("CorpBankAccNo"), corp.BankAccNo},
        {QStringLiteral("OrganizationNo"), corp.OrganizationNo},
        {QStringLiteral("CorpTaxNo"), corp.TaxNo},
        {QStringLiteral("CorpLinkman"), corp.Linkman},
        {QStringLiteral("CorpTel"), corp.Tel},
        {QStringLiteral("CorpFax"), corp.Fax},
        {QStringLiteral("CorpZip"), corp.Zip},
        {QStringLiteral("CorpAddress"), corp.Address},
        {QStringLiteral("CorpEMail"), corp.EMail},
        {QStringLiteral("CorpURL"), corp.URL},
    };
    return entries;
}

QString StartDateStatement(const QDate& startDate)
{
    // The start date is stored as quoted yyyyMMdd text in the row with KeyID 1.
    return QStringLiteral("insert into T_Params(KeyID,StartDate) values(1,'")
           + startDate.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("')");
}

TCreationResult CreateAccountSet(TLinkData& link, const NewAccSetParams& params,
                                 const CreationHooks& hooks)
{
    // The Creation keeps references to link, params and hooks; as a temporary it lives only for
    // this call, within their lifetimes.
    return Creation(link, params, hooks).run();
}
