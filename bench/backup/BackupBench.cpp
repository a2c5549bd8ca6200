// Backup and restore of one large account set, end to end as the manager runs them.
//   backup_bench generate HOME MEGABYTES   an instance in HOME/Data with QMXSM_Bench of that size
//   backup_bench backup HOME CONTAINER     BACKUP + pack + verify
//   backup_bench backup-in-turn HOME CONTAINER  the same steps one after the other: BACKUP,
//                                               pack, then read the container back whole
//   backup_bench restore HOME CONTAINER    unpack + logical names + RESTORE over QMXSM_Bench
// Each prints "seconds=S peak_rss_kib=K" and when each of its steps began on standard output.
#include "accounts/AccountBackup.h"
#include "accounts/AccountRestore.h"
#include "accounts/ContainerCodec.h"
#include "common/Prompter.h"
#include "common/ProgramHome.h"
#include "database/LinkDM.h"
#include "sqlengine/Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

const char* const Password = "Bench#Pass1";
const QString Code = QStringLiteral("Bench");

const char* const Words[]
    = {"现金",     "银行存款", "应收账款", "库存商品",   "主营业务收入", "管理费用", "销售费用",
       "应付账款", "财务费用", "原材料",   "北京分公司", "上海仓库",     "张三",     "李四",
       "王五",     "办公用品", "运输费",   "差旅费",     "电脑",         "大米"};

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Voucher-like rows until the file reaches the size.
void FillDatabase(const std::string& path, qint64 megabytes)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    Check(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                     "CREATE TABLE T_Options(KeyID int, Name varchar(64), TxtValue varchar(255));"
                     "CREATE TABLE T_Voucher(KeyID int, VouDate text, SubCode text, Summary text, "
                     "Debit real, Credit real, Operator text);"
                     "BEGIN",
                     nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt* insert = nullptr;
    Check(
        sqlite3_prepare_v2(db, "INSERT INTO T_Voucher VALUES(?,?,?,?,?,?,?)", -1, &insert, nullptr),
        db);
    std::mt19937 random(42);
    const qint64 rows = megabytes * 1024 * 1024 / 100;
    for (qint64 i = 1; i <= rows; ++i) {
        const std::string date
            = "2025-" + std::to_string(1 + random() % 12) + "-" + std::to_string(1 + random() % 28);
        const std::string subject
            = std::to_string(1001 + random() % 600) + std::to_string(random() % 100);
        const std::string summary = std::string(Words[random() % 20]) + Words[random() % 20] + " #"
                                    + std::to_string(random() % 100000);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, summary.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, double(random() % 10000000) / 100);
        sqlite3_bind_double(insert, 6, 0);
        sqlite3_bind_text(insert, 7, Words[12 + random() % 3], -1, SQLITE_STATIC);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

int Generate(const QString& home, qint64 megabytes)
{
    const std::string data = QDir(home).filePath(QStringLiteral("Data")).toStdString();
    QDir().mkpath(QString::fromStdString(data));
    sqlengine::Instance::create(data, Password);
    auto session = sqlengine::Session::open(data, "sa", Password, "master");
    session->execute("create database [QMXSM_Bench]");
    session->execute("create database [QMXSMAccList]");  // the restore script ends there
    session.reset();
    FillDatabase(data + "/QMXSM_Bench.mdf", megabytes);
    return 0;
}

void Report(const QElapsedTimer& timer)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.2f peak_rss_kib=%ld\n", double(timer.elapsed()) / 1000, usage.ru_maxrss);
}

// The steps of a backup without overlap, to compare with.
TTransferResult BackupInTurn(TLinkData& link, const QString& container,
                             const TTransferProgressFn& progress)
{
    const QString plain = container + QStringLiteral(".bak");
    QFile::remove(plain);
    progress(TTransferStep::Backup, 0);
    link.AccListDB().execute(
        QStringLiteral("backup database [QMXSM_Bench] to disk = '%1'").arg(plain));
    progress(TTransferStep::Pack, 0);
    const TContainerResult packed
        = PackBackupFile(plain, container, MakeBackupStamp(Code, QStringLiteral("基准")));
    QFile::remove(plain);
    if (!packed)
        return {TTransferError::PackFailed, packed.Error};
    progress(TTransferStep::Verify, 0);
    return VerifyContainer(container);
}

int Run(const QString& mode, const QString& home, const QString& container)
{
    SetProgramHome(home);
    TLinkData link(dataaccess::Backend::Embedded, QDir(home).filePath(QStringLiteral("Data")));
    if (!link.ConnectAccListDB(QStringLiteral("."), QStringLiteral("master"),
                               QString::fromLatin1(Password), false))
        return 1;
    QElapsedTimer timer;
    timer.start();
    TTransferResult result;
    // Seconds from the start at which each step began, to tell where the time goes.
    QStringList steps;
    const TTransferProgressFn progress = [&, last = -1](TTransferStep step, int) mutable {
        if (int(step) == last)
            return;
        last = int(step);
        steps << QStringLiteral("step%1@%2s")
                     .arg(last)
                     .arg(double(timer.elapsed()) / 1000, 0, 'f', 1);
    };
    if (mode == QLatin1String("backup")) {
        result = BackupAccountSet(link, Code, QStringLiteral("基准"), container, progress);
    } else if (mode == QLatin1String("backup-in-turn")) {
        result = BackupInTurn(link, container, progress);
    } else {
        TRestoreSource source;
        TBackupNames names;
        result = PrepareRestoreSource(container, source, progress);
        if (result && !ReadBackupNames(link, source.BackupFile, names, progress))
            result = {TTransferError::NamesUnreadable, QStringLiteral("no logical names")};
        if (result)
            result = RestoreAccountSet(link, source.BackupFile, names, Code, progress);
    }
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.Message));
        return 1;
    }
    Report(timer);
    std::printf("%s\n", qPrintable(steps.join(QLatin1Char(' '))));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("generate"))
        return Generate(args[2], args[3].toLongLong());
    if (args.size() == 4
        && (args[1] == QLatin1String("backup") || args[1] == QLatin1String("backup-in-turn")
            || args[1] == QLatin1String("restore")))
        return Run(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: backup_bench generate|backup|backup-in-turn|restore HOME "
                         "MEGABYTES|CONTAINER\n");
    return 2;
}
