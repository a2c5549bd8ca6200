/*
 * Runs parsed T-SQL statements for one session on a single SQLite connection, where every user
 * database is reached as a schema attached under a name from schemaNameFor. run() clears the
 * per-statement pins, may open an implicit transaction, drops the column caches when a statement
 * may change tables, and then hands the statement to a runX method. schemaFor and attach keep at
 * most kMaxAttached attachments, evicting the least recently used one that is unpinned, and
 * re-check a file's device and inode before reusing an attachment. Column lists are cached per
 * schema and trusted only while the schema_version cookie is unchanged. Explicit transactions are
 * a depth counter: only the outermost BEGIN and COMMIT reach SQLite.
 */
#include "sqlengine/SessionImpl.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"
#include "sqlengine/ResultColumns.h"

#include <cstdint>
#include <cmath>
#include <sqlite3.h>

#include <sys/stat.h>

namespace sqlengine {

namespace {

constexpr std::size_t kMaxAttached = 10;       // SQLite's limit per connection
constexpr long long kMappedBytes = 1LL << 30;  // address space only; pages come from the OS cache
const char* const kMasterSchema = "master";

// Throws Err::Unsupported carrying the description, so callers can use it where a value is
// expected.
[[noreturn]] void unsupported(const std::string& what)
{
    throw sqlError(Err::Unsupported, {what});
}

// Reads the device and inode of a file so a later call can tell whether the same path now names a
// different file. Returns false, leaving both outputs untouched, when stat fails (missing file, no
// permission).
bool fileIdentity(const std::string& path, dev_t& device, ino_t& inode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// Builds the error rather than throwing it, so callers write "throw noSuchDatabase(name)".
SqlError noSuchDatabase(const std::string& name)
{
    return sqlError(Err::NoSuchDatabase, {name});
}

}  // namespace

// ---- opening ----

std::unique_ptr<Session> Session::open(const std::string& dataDir, const std::string& login,
                                       const std::string& password,
                                       const std::string& initialDatabase, PageReads reads)
{
    {
        // The catalog used for the login check lives only in this block, so it is gone before the
        // session builds its own.
        Catalog catalog(dataDir);
        if (!catalog.verifyLogin(login, password))
            throw sqlError(Err::LoginFailed, {login});
    }
    // An empty initial database means the session starts in "master".
    std::string database = initialDatabase.empty() ? std::string("master") : initialDatabase;
    try {
        return std::make_unique<SessionImpl>(dataDir, database, reads);
    } catch (const SqlError& e) {
        // Errors numbered 911 or 945 raised while opening the initial database are reported as
        // CannotOpenDatabase for that name; any other error passes through unchanged.
        if (e.number() == 911 || e.number() == 945)
            throw sqlError(Err::CannotOpenDatabase, {database});
        throw;
    }
}

SessionImpl::SessionImpl(const std::string& dataDir, const std::string& initialDatabase,
                         PageReads reads)
    : catalog_(dataDir),
      pageReads_(reads)
{
    // Master is attached and made current first so that useDatabase, and the schemaFor call inside
    // it, always has a current schema. useLock_ is still empty at this point, so useDatabase takes
    // the lock even when the initial database is master.
    attach("master", catalog_.masterPath());
    current_ = "master";
    currentSchema_ = kMasterSchema;
    useDatabase(initialDatabase);
}

SessionImpl::~SessionImpl()
{
    // Rolls back a transaction left open. Errors are swallowed because a destructor must not
    // throw.
    if (transactionDepth_ > 0) {
        try {
            link_.exec("ROLLBACK");
        } catch (const SqlError&) {
        }
    }
}

// ---- databases and attachments ----

std::string SessionImpl::schemaNameFor(const std::string& database) const
{
    // Maps a database name to the schema it is attached under. SQLite reserves the schema names
    // "main" and "temp", so those databases get a prefix: "Main" becomes "db_Main", whose cache
    // key is "db_main". Any other name is used as it stands.
    std::string lower = toLower(database);
    if (lower == "master")
        return kMasterSchema;
    if (lower == "main" || lower == "temp")
        return "db_" + database;
    return database;
}

// Frees a slot when kMaxAttached attachments already exist. Master, the current database and
// anything pinned by the running statement are never evicted. Among the rest, the one with the
// smallest lastUse, the least recently used, is detached. When every attachment is protected the
// statement is refused; the limit in the message is kMaxAttached - 1 because one slot is held
// back.
void SessionImpl::makeRoomForAttachment()
{
    if (attached_.size() < kMaxAttached)
        return;
    const Attachment* oldest = nullptr;
    std::string oldestKey;
    for (const auto& [key, a] : attached_) {
        if (key == toLower(kMasterSchema) || key == toLower(currentSchema_) || pinned_.count(key))
            continue;
        if (!oldest || a.lastUse < oldest->lastUse) {
            oldest = &a;
            oldestKey = key;
        }
    }
    // Reached only when every attached schema is master, current or pinned.
    if (!oldest)
        unsupported("more than " + std::to_string(kMaxAttached - 1)
                    + " databases in one statement");
    detach(oldestKey);
}

// Attaches a database file and returns its schema name. ATTACH is refused inside an explicit
// transaction. The file must pass stat before any slot is freed, so a missing file never costs
// another attachment.
std::string SessionImpl::attach(const std::string& database, const std::string& path)
{
    if (transactionDepth_ > 0)
        unsupported("reaching another database inside an explicit transaction");
    Attachment a;
    a.database = database;
    a.path = path;
    // The device and inode recorded here are what schemaFor later compares against to detect a
    // replaced or dropped file.
    if (!fileIdentity(path, a.device, a.inode))
        throw sqlError(Err::DatabaseInaccessible, {database});
    makeRoomForAttachment();
    std::string schema = schemaNameFor(database);
    SqliteStatement attachment = link_.prepare("ATTACH DATABASE ?1 AS " + quoteIdentifier(schema));
    // The path is bound as a parameter, while the schema name, which cannot be a parameter, is
    // quoted into the SQL text.
    attachment.bind(1, path).step([&](int rc) { return link_.error(rc, ErrorContext {}); });
    // in WAL mode each commit's log is flushed by the commit hook, shared among writers
    SqliteStatement journal
        = link_.prepare("PRAGMA " + quoteIdentifier(schema) + ".journal_mode = WAL");
    bool wal = journal.step() && equalsIgnoreCase(journal.text(0), "wal");
    link_.exec("PRAGMA " + quoteIdentifier(schema) + ".synchronous = " + (wal ? "NORMAL" : "FULL"));
    // Pages read through a mapping cost no system call and are shared by every session, where
    // each session's own page cache would hold only its own copies.
    if (pageReads_ == PageReads::Mapped)
        link_.exec("PRAGMA " + quoteIdentifier(schema)
                   + ".mmap_size = " + std::to_string(kMappedBytes));
    // useClock_ only grows, so lastUse orders attachments by recency for makeRoomForAttachment.
    a.lastUse = ++useClock_;
    std::string key = toLower(schema);
    // Column data cached under this key may describe an earlier file attached under the same name,
    // so it is dropped before the new record is stored.
    forgetColumns(key);
    attached_[key] = a;
    // A schema just attached is both pinned, so the running statement cannot evict it, and
    // verified, so schemaFor does not stat it again.
    pinned_.insert(key);
    verified_.insert(key);
    return schema;
}

// Detaching an unknown key does nothing.
void SessionImpl::detach(const std::string& schemaKey)
{
    auto it = attached_.find(schemaKey);
    if (it == attached_.end())
        return;
    // The statement cache is emptied before DETACH so that no cached statement compiled against
    // this schema outlives it.
    link_.clearCache();
    forgetColumns(schemaKey);
    std::string schema = schemaNameFor(it->second.database);
    link_.exec("DETACH DATABASE " + quoteIdentifier(schema));
    attached_.erase(it);
}

void SessionImpl::detachDatabase(const std::string& database)
{
    detach(toLower(schemaNameFor(database)));
}

// Resolves a database name to an attached schema, attaching it on demand. Every path pins the
// schema returned, so later attachments in the same statement cannot evict it. Throws
// NoSuchDatabase when the catalog has no entry for the name.
std::string SessionImpl::schemaFor(const std::string& database)
{
    if (database.empty() || equalsIgnoreCase(database, current_)) {
        pinned_.insert(toLower(currentSchema_));
        return currentSchema_;
    }
    std::string key = toLower(schemaNameFor(database));
    auto it = attached_.find(key);
    // Master is never re-checked. Other schemas are re-checked once whenever their key is absent
    // from verified_.
    if (it != attached_.end() && !verified_.count(key) && key != toLower(kMasterSchema)) {
        // Another session may have restored or dropped it since this one attached it.
        dev_t device = 0;
        ino_t inode = 0;
        auto info = catalog_.find(database);
        // A missing catalog entry, a file that fails stat, or a different device, inode or path
        // all mean the attachment is stale. It is detached here and attached again below from the
        // catalog's current entry.
        if (!info || !fileIdentity(info->fileName, device, inode) || device != it->second.device
            || inode != it->second.inode || info->fileName != it->second.path) {
            detach(key);
            it = attached_.end();
        } else {
            verified_.insert(key);
        }
    }
    if (it != attached_.end()) {
        it->second.lastUse = ++useClock_;
        pinned_.insert(key);
        return schemaNameFor(it->second.database);
    }
    // Master is not looked up in the catalog; its path comes from masterPath.
    if (equalsIgnoreCase(database, "master"))
        return attach("master", catalog_.masterPath());
    auto info = catalog_.find(database);
    if (!info)
        throw noSuchDatabase(database);
    // Attaches under the catalog's spelling of the name, so the schema name does not depend on how
    // the statement spelled it.
    return attach(info->name, info->fileName);
}

// Makes a database current, holding a DatabaseUseLock on its file for as long as it stays current.
void SessionImpl::useDatabase(const std::string& name)
{
    std::string canonical;
    std::string path;
    if (equalsIgnoreCase(name, "master")) {
        canonical = "master";
        path = catalog_.masterPath();
    } else {
        auto info = catalog_.find(name);
        if (!info)
            throw noSuchDatabase(name);
        canonical = info->name;
        path = info->fileName;
    }
    // Switching to the database that is already current and locked does nothing, so the lock is
    // neither dropped nor taken again.
    if (equalsIgnoreCase(canonical, current_) && useLock_)
        return;
    // The new lock and schema are obtained before any state changes, so if either throws, the old
    // database, its schema and its lock stay current. The old lock is released only after the new
    // one is held.
    DatabaseUseLock lock(path);
    std::string schema = schemaFor(canonical);
    useLock_.reset();
    useLock_.emplace(std::move(lock));
    current_ = canonical;
    currentSchema_ = schema;
}

ErrorContext SessionImpl::contextFor(const ObjectName& name)
{
    ErrorContext c;
    // Temp tables live in kTempSchema. Any other name goes through schemaFor, which may attach the
    // database.
    c.schema = isTempTable(name.name) ? std::string(kTempSchema) : schemaFor(name.database);
    c.table = name.name;
    c.database = name.database.empty() ? current_ : name.database;
    return c;
}

void SessionImpl::requireNoTransaction(const char* statement) const
{
    if (transactionDepth_ > 0)
        throw sqlError(Err::NotInTransaction, {statement});
}

// Looks up a user-defined type in the schema's _qmx_types table. The result is empty when the
// table is absent or has no row for the name; the name column is COLLATE NOCASE, so the match
// ignores case.
std::optional<SqlType> SessionImpl::userType(const std::string& schema, const std::string& name)
{
    std::string sql
        = "SELECT base, nullable FROM " + quoteIdentifier(schema) + "._qmx_types WHERE name = ?1";
    std::optional<SqliteStatement> prepared;
    try {
        prepared.emplace(link_.prepare(sql));
    } catch (const SqlError&) {
        return std::nullopt;  // no type was ever added to this database
    }
    SqliteStatement& s = *prepared;
    s.bind(1, name);
    std::optional<SqlType> type;
    if (s.step([&](int rc) { return link_.error(rc, ErrorContext {}); })) {
        type = SqlType::decode(s.text(0));
        std::int64_t nullable = s.integer(1);
        // A stored nullable of -1 means the CREATE TYPE gave no NULL or NOT NULL, so the base
        // type's own nullability is kept. A value of 0 makes the type NOT NULL and 1 makes it
        // nullable.
        if (nullable >= 0)
            type->nullable = nullable == 1;
    }
    return type;
}

// Removes every cached column list and identity entry for one schema, together with its cookie
// state. Cache keys look like "db_main.orders". The maps are ordered, so the scan starts at
// lower_bound of "db_main." and stops at the first key without that prefix. The trailing dot keeps
// "db_main2.x" out of the range.
void SessionImpl::forgetColumns(const std::string& schemaKey)
{
    const std::string prefix = schemaKey + ".";
    for (auto it = columnCache_.lower_bound(prefix);
         it != columnCache_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = columnCache_.erase(it);
    for (auto it = identityCache_.lower_bound(prefix);
         it != identityCache_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = identityCache_.erase(it);
    schemaCookies_.erase(schemaKey);
    cookieChecked_.erase(schemaKey);
}

void SessionImpl::forgetAllColumns()
{
    columnCache_.clear();
    identityCache_.clear();
    schemaCookies_.clear();
    cookieChecked_.clear();
}

// Checks each schema's schema_version at most once until cookieChecked_ loses the key, for example
// through forgetAllColumns.
void SessionImpl::checkSchemaCookie(const std::string& schemaKey, const std::string& schema)
{
    if (cookieChecked_.count(schemaKey))
        return;
    SqliteStatement& s = link_.cached("PRAGMA " + quoteIdentifier(schema) + ".schema_version");
    StatementUse use(s);
    bool read = false;
    try {
        read = s.step();
    } catch (const SqlError&) {
    }
    // When the version cannot be read, the cache for this schema is emptied and the schema is left
    // unmarked. columnsOf then declines to cache, so the next lookup queries again.
    if (!read) {
        forgetColumns(schemaKey);
        return;  // not cached for this batch: read again at the next lookup
    }
    std::int64_t cookie = s.integer(0);
    auto known = schemaCookies_.find(schemaKey);
    // The first cookie seen for a schema, or a changed one, invalidates that schema's cached
    // columns before the new cookie is recorded.
    if (known == schemaCookies_.end() || known->second != cookie) {
        forgetColumns(schemaKey);
        schemaCookies_[schemaKey] = cookie;
    }
    cookieChecked_.insert(schemaKey);
}

// Returns the table's columns in declaration order, each with its parsed type, or no type when the
// declared type is NULL. Schema and table are compared case-insensitively through the lowercased
// key. A table that does not exist yields an empty list.
std::vector<std::pair<std::string, std::optional<SqlType>>>
SessionImpl::columnsOf(const std::string& schema, const std::string& table)
{
    std::string schemaKey = toLower(schema);
    checkSchemaCookie(schemaKey, schema);
    std::string key = schemaKey + "." + toLower(table);
    auto it = columnCache_.find(key);
    if (it != columnCache_.end())
        return it->second;
    std::vector<std::pair<std::string, std::optional<SqlType>>> columns;
    std::string sql = "SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid";
    SqliteStatement& s = link_.cached(sql);
    StatementUse use(s);
    s.bind(1, table).bind(2, schema);
    while (s.step([&](int rc) { return link_.error(rc, ErrorContext {}); })) {
        bool typed = sqlite3_column_type(s.get(), 1) != SQLITE_NULL;
        columns.emplace_back(s.text(0), typed ? typeFromDeclaration(s.text(1)) : std::nullopt);
    }
    // The result is cached only if the schema cookie was read successfully, so a list built while
    // the version was unknown is never reused.
    if (cookieChecked_.count(schemaKey))
        columnCache_[key] = columns;
    return columns;
}

std::optional<SqlType> SessionImpl::variableType(const std::string& name)
{
    // Only declared variables have a type. @@ values and undeclared names yield none here.
    auto it = variables_.find(toLower(name));
    if (it == variables_.end())
        return std::nullopt;
    return it->second.type;
}

namespace {

// What starts a transaction under SET IMPLICIT_TRANSACTIONS ON.
bool startsImplicitTransaction(const Statement& s)
{
    switch (s.kind) {
    case StatementKind::Select:
        // Under SET IMPLICIT_TRANSACTIONS ON, a SELECT with no FROM, such as SELECT 1, opens no
        // transaction.
        return !s.select->from.empty();
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
    case StatementKind::CreateTable:
    case StatementKind::CreateIndex:
    case StatementKind::DropTable:
    case StatementKind::DropIndex:
        return true;
    default:
        return false;
    }
}

// Statements after which the tables' columns are read again. Flow of control and calls of
// procedures change nothing themselves: the statements they run say so; the built-in
// procedures (sp_rename, ...) change tables by themselves.
bool mayChangeTables(const Statement& s)
{
    switch (s.kind) {
    case StatementKind::Select:
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
    case StatementKind::Declare:
    case StatementKind::SetVariable:
    case StatementKind::If:
    case StatementKind::Block:
    case StatementKind::While:
    case StatementKind::Break:
    case StatementKind::Continue:
    case StatementKind::Return:
    case StatementKind::Print:
    case StatementKind::TryCatch:
    case StatementKind::Raiserror:
    case StatementKind::Throw:
    case StatementKind::WaitFor:
        return false;
    case StatementKind::Exec:
        // An EXEC with no procedure name yields false. A name starting with "sp_", in any case,
        // yields true.
        return s.name.empty() ? false : toLower(s.name).rfind("sp_", 0) == 0;
    default:
        return true;
    }
}

}  // namespace

void SessionImpl::run(const Statement& s)
{
    // Pins last for one statement only: schemas reached by earlier statements may be evicted
    // again.
    pinned_.clear();
    // The implicit transaction is opened before the statement runs, so the statement's own work
    // belongs to it.
    if (transactionDepth_ == 0 && options_.isOn("implicit_transactions")
        && startsImplicitTransaction(s))
        beginTransaction();
    if (mayChangeTables(s))
        forgetAllColumns();
    switch (s.kind) {
    case StatementKind::Select:
        return runSelect(s);
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
        return runDml(s);
    case StatementKind::Declare:
        return runDeclare(s);
    case StatementKind::SetVariable:
        return runSetVariable(s);
    case StatementKind::SetOption:
        return runSetOption(s);
    case StatementKind::If:
    case StatementKind::Block:
    case StatementKind::While:
    case StatementKind::Break:
    case StatementKind::Continue:
    case StatementKind::Return:
    case StatementKind::TryCatch:
        return runStatement(s);
    case StatementKind::Raiserror:
        return runRaiserror(s);
    case StatementKind::Throw:
        return runThrow(s);
    case StatementKind::WaitFor:
        return runWaitFor(s);
    case StatementKind::Exec:
        return runExec(s);
    case StatementKind::CreateProcedure:
        return runCreateProcedure(s);
    case StatementKind::CreateView:
        return runCreateView(s);
    case StatementKind::DropProcedure:
    case StatementKind::DropView:
        return runDropModule(s);
    case StatementKind::Use: {
        std::string before = current_;
        useDatabase(s.name);
        // Reports the database change with its old and new names, followed by informational
        // message 5701.
        out_->environmentChange({EnvironmentChange::Kind::Database, before, current_});
        sendMessage(5701, "Changed database context to '" + current_ + "'.", s);
        return;
    }
    case StatementKind::CreateTable:
        return runCreateTable(s);
    case StatementKind::CreateIndex:
        return runCreateIndex(s);
    case StatementKind::CreateType:
        return runCreateType(s);
    case StatementKind::DropTable:
        return runDropTable(s);
    case StatementKind::DropIndex:
        return runDropIndex(s);
    case StatementKind::CreateDatabase:
    case StatementKind::DropDatabase:
    case StatementKind::Backup:
    case StatementKind::RestoreFileList:
    case StatementKind::AlterDatabaseFile:
        return runDatabaseStatement(s);
    case StatementKind::RestoreDatabase:
        return runRestore(s);
    case StatementKind::AlterLogin:
        return runAlterLogin(s);
    case StatementKind::BeginTransaction:
        return beginTransaction();
    case StatementKind::Commit:
        return commit();
    case StatementKind::Rollback:
        return rollback();
    case StatementKind::Print: {
        Translator t(*this);
        sendMessage(0, valueText(evaluate(t.scalar(*s.where))), s);
        return;
    }
    }
}

// Values are borrowed by the statement: bound must outlive its steps.
void SessionImpl::bindParameters(SqliteStatement& stmt, const SqlText& text,
                                 std::vector<Value>& bound)
{
    // Variables are read at bind time, so a statement run again binds their current values.
    // Parameter numbers are 1-based: slot 0 binds to ?1.
    bound.reserve(text.params.size());
    for (const ParamSlot& p : text.params)
        bound.push_back(p.isVariable ? variableValue(p.name) : p.value);
    for (std::size_t i = 0; i < bound.size(); ++i)
        stmt.bindValue(static_cast<int>(i + 1), bound[i]);
}

// Runs translated SQL through the statement cache, collecting rows into out when it is given and
// otherwise stepping to completion. The returned count comes from sqlite3_changes64, the row count
// of the most recently finished INSERT, UPDATE or DELETE on the connection, so it is meaningful
// only for DML. A SELECT caller counts rows itself.
std::int64_t SessionImpl::runSql(const SqlText& text, ResultSet* out, const ErrorContext& context)
{
    SqliteStatement& stmt = link_.cached(text.sql, context);
    StatementUse use(stmt);
    std::vector<Value> bound;
    bindParameters(stmt, text, bound);
    // Column names are taken before the first step, so a query that returns no rows still
    // describes its columns.
    int columns = stmt.columnCount();
    if (out) {
        out->columns.clear();
        for (int c = 0; c < columns; ++c)
            out->columns.push_back(stmt.columnName(c));
    }
    auto failure = [&](int rc) { return link_.error(rc, context); };
    while (stmt.step(failure)) {
        if (!out)
            continue;
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(stmt.value(c));
        out->rows.push_back(std::move(row));
    }
    return sqlite3_changes64(link_.handle());
}

// What SQLite gives back for a value bound to a parameter and selected as it is.
static Value asSelected(Value v)
{
    // SQLite stores a bound NaN as NULL, and a blob bound with a null data pointer is also NULL,
    // so both are turned into NULL here to match what a real SELECT would return.
    if (auto* d = std::get_if<double>(&v); d && std::isnan(*d))
        return std::monostate {};
    if (auto* b = std::get_if<Blob>(&v); b && b->bytes.data() == nullptr)
        return std::monostate {};
    return v;
}

// Evaluates a scalar expression to a single value: the first column of the first row, or NULL when
// no row or no column comes back.
Value SessionImpl::evaluate(const SqlText& text)
{
    // a lone literal or variable (an argument, a default) needs no statement
    if (text.params.size() == 1 && text.sql == "SELECT ?1") {
        const ParamSlot& p = text.params[0];
        return asSelected(p.isVariable ? variableValue(p.name) : p.value);
    }
    ResultSet rs;
    runSql(text, &rs, ErrorContext {});
    if (rs.rows.empty() || rs.rows[0].empty())
        return std::monostate {};
    return rs.rows[0][0];
}

// True when casting the value to the type gives the value itself: texts to the unbounded
// Unicode types, integers within the integer type's range.
static bool castKeeps(const TypeName& type, const Value& v)
{
    // A string is kept only by ntext or by nvarchar with length -2, the two cases the check treats
    // as unbounded. Example: CAST('x' AS nvarchar(10)) is not kept, so it is run as a statement,
    // where truncation can apply.
    if (std::holds_alternative<std::string>(v))
        return equalsIgnoreCase(type.name, "ntext")
               || (equalsIgnoreCase(type.name, "nvarchar") && type.length == -2);
    const auto* i = std::get_if<std::int64_t>(&v);
    if (!i)
        return false;
    if (equalsIgnoreCase(type.name, "bigint"))
        return true;
    if (equalsIgnoreCase(type.name, "int"))
        return *i >= INT32_MIN && *i <= INT32_MAX;
    if (equalsIgnoreCase(type.name, "smallint"))
        return *i >= INT16_MIN && *i <= INT16_MAX;
    // tinyint keeps only 0 through 255; a negative integer never qualifies.
    return equalsIgnoreCase(type.name, "tinyint") && *i >= 0 && *i <= UINT8_MAX;
}

// Drivers send every argument as a value of its declared type: most need no statement to be
// worked out.
Value SessionImpl::argumentValue(Translator& t, const Expr& e)
{
    // A cast that would return its literal unchanged is stripped, so the literal itself becomes
    // the argument. Any other cast, such as CAST(300 AS tinyint), is evaluated through a statement
    // along with the whole expression.
    const Expr* inner = &e;
    if (e.kind == ExprKind::Cast && e.args.size() == 1 && e.args[0]->kind == ExprKind::Literal
        && castKeeps(e.type, e.args[0]->value))
        inner = e.args[0].get();
    if (inner->kind == ExprKind::Literal)
        return asSelected(inner->value);
    if (inner->kind == ExprKind::Variable)
        return asSelected(variableValue(inner->name));
    return evaluate(t.scalar(e));
}

// Resolution order: declared variables first, then the session counters, then the @@error_ values
// of the current CATCH block, then the server and option values. A name found nowhere throws
// UndeclaredVariable from systemVariable.
Value SessionImpl::variableValue(const std::string& name) const
{
    std::string key = toLower(name);
    auto it = variables_.find(key);
    if (it != variables_.end())
        return it->second.value;
    if (key == "@@rowcount")
        return rowCount_;
    if (key == "@@error")
        return std::int64_t {lastError_};
    if (key == "@@trancount")
        return std::int64_t {transactionDepth_};
    if (key == "@@servername")
        return std::string("(local)");
    if (key == "@@spid")
        return std::int64_t {51};
    if (key == "@@identity")
        return identity_;
    if (key == "@@scope_identity")
        return scopeIdentity_;
    if (key == "@@xact_state")
        return std::int64_t {transactionDepth_ > 0 ? 1 : 0};
    // @@error itself matched above; only names with the longer "@@error_" prefix get here.
    if (key.rfind("@@error_", 0) == 0)
        return caughtValue(key);
    return systemVariable(key, name);
}

// ERROR_NUMBER() and the others: the error the innermost running CATCH block handles.
Value SessionImpl::caughtValue(const std::string& key) const
{
    // Outside any CATCH block every such value is NULL. caught_ is treated as a stack whose top is
    // the innermost handler.
    if (caught_.empty())
        return std::monostate {};
    const CaughtError& c = caught_.back();
    if (key == "@@error_number")
        return std::int64_t {c.error.number()};
    if (key == "@@error_message")
        return std::string(c.error.what());
    if (key == "@@error_severity")
        return std::int64_t {c.error.severity()};
    if (key == "@@error_state")
        return std::int64_t {c.error.state()};
    if (key == "@@error_line")
        return std::int64_t {c.line};
    if (key == "@@error_procedure")
        return c.procedure.empty() ? Value {std::monostate {}} : Value {c.procedure};
    // An unrecognised @@error_ name yields NULL rather than an error.
    return std::monostate {};
}

// The @@ variables that describe the server and the session's options.
Value SessionImpl::systemVariable(const std::string& key, const std::string& name) const
{
    if (key == "@@options")
        return std::int64_t {options_.bits()};
    if (key == "@@language")
        return options_.language;
    if (key == "@@langid")
        return std::int64_t {0};
    if (key == "@@max_precision")
        return std::int64_t {38};
    if (key == "@@textsize")
        return std::int64_t {options_.textSize};
    if (key == "@@datefirst")
        return std::int64_t {options_.dateFirst};
    if (key == "@@lock_timeout")
        return std::int64_t {options_.lockTimeout};
    if (key == "@@nestlevel")
        return std::int64_t {nestLevel_};
    if (key == "@@servicename")
        return std::string("MSSQLSERVER");
    if (key == "@@procid")
        return std::int64_t {0};
    if (key == "@@max_connections")
        return std::int64_t {32767};
    if (key == "@@microsoftversion")
        return std::int64_t {134219767};  // 8.0.2039
    throw sqlError(Err::UndeclaredVariable, {name});
}

// Converts the value to the variable's declared type with CAST rules, using the connection's date
// order for strings read as dates. Conversion errors propagate, and the old value stays.
void SessionImpl::assign(const std::string& name, const Value& v)
{
    auto it = variables_.find(toLower(name));
    if (it == variables_.end())
        throw sqlError(Err::UndeclaredVariable, {name});
    it->second.value = convertValue(v, it->second.type, Conversion::Cast, link_.dateOrder());
}

// ---- statements ----

void SessionImpl::runSelect(const Statement& s)
{
    const Select& sel = *s.select;
    if (sel.into)
        return runSelectInto(s);
    bool assigns = false, retrieves = false;
    for (const SelectItem& item : sel.items)
        (item.assignTo.empty() ? retrieves : assigns) = true;
    // A SELECT either assigns to variables or returns rows, never both, and assignment cannot be
    // combined with UNION.
    if (assigns && (retrieves || sel.unionNext))
        throw sqlError(Err::AssignmentWithRetrieval);
    auto translate = [&](Translator& t, TranslationMemo& m) {
        m.text = t.select(sel);
        if (!assigns)
            m.resultTypes = t.resultTypes(sel);
    };
    statementDone_.command = DoneCommand::Select;
    // The streaming path checks the stored translation's version at the first step. Under FMTONLY
    // it checks before running, because no rows are read.
    if (!assigns) {
        bool describeOnly = options_.isOn("fmtonly");
        // an assignment sends no count, as SQL Server; SET FMTONLY describes the rows only
        statementDone_.hasCount = !nocount_ && !describeOnly;
        RowsWanted wanted = describeOnly ? RowsWanted::None : RowsWanted::All;
        VersionCheck check = describeOnly ? VersionCheck::BeforeRun : VersionCheck::AtFirstStep;
        auto memo = translated(s, translate, check);
        try {
            rowCount_ = streamQuery(*memo, wanted, check);
        } catch (const StaleTranslation&) {
            memo->checked = {};
            memo = translated(s, translate);
            rowCount_ = streamQuery(*memo, wanted, VersionCheck::BeforeRun);
        }
        statementDone_.count = rowCount_;
        return;
    }
    auto memo = translated(s, translate);
    ResultSet rs;
    runSql(memo->text, &rs, ErrorContext {});
    rowCount_ = static_cast<std::int64_t>(rs.rows.size());
    statementDone_.count = rowCount_;
    // Each row assigns in turn, so the variables end with the values of the last row. When no row
    // comes back, the variables keep their old values. Columns beyond the select list are ignored.
    for (const auto& row : rs.rows)
        for (std::size_t i = 0; i < sel.items.size() && i < row.size(); ++i)
            assign(sel.items[i].assignTo, row[i]);
}

void SessionImpl::runDml(const Statement& s)
{
    // Under FMTONLY, DML does nothing and leaves rowCount_ and the done record unchanged.
    if (options_.isOn("fmtonly"))
        return;
    auto memo = translated(s, [&](Translator& t, TranslationMemo& m) {
        m.text = s.kind == StatementKind::Insert   ? t.insert(s)
                 : s.kind == StatementKind::Update ? t.update(s)
                                                   : t.remove(s);
    });
    const SqlText& text = memo->text;
    // contextFor may attach the target's database. Its schema and table names label the errors
    // raised while running.
    ErrorContext context = contextFor(s.target);
    context.isUpdate = s.kind == StatementKind::Update;
    std::int64_t changed = runSql(text, nullptr, context);
    rowCount_ = changed;
    // Only a statement whose translation tracks an identity column updates @@IDENTITY and
    // SCOPE_IDENTITY().
    if (text.identity) {
        noteIdentity(*text.identity, s.target, changed);
        scopeIdentity_ = identity_;
    }
    statementDone_.command = s.kind == StatementKind::Insert   ? DoneCommand::Insert
                             : s.kind == StatementKind::Update ? DoneCommand::Update
                                                               : DoneCommand::Delete;
    statementDone_.hasCount = !nocount_;
    statementDone_.count = changed;
}

void SessionImpl::runDeclare(const Statement& s)
{
    for (const Declaration& d : s.declarations) {
        std::string key = toLower(d.name);
        // Names are lowercased, so @X and @x clash. Declarations earlier in the same list stay in
        // place when a later one throws.
        if (variables_.count(key))
            throw sqlError(Err::VariableRedeclared, {d.name});
        Translator t(*this);
        // The type is resolved against the current schema, so user-defined types from the current
        // database are found. A variable without an initial value starts as NULL.
        Variable v {t.resolveType(d.type, LengthContext::Declaration, currentSchema_),
                    std::monostate {}};
        if (d.initial)
            v.value = convertValue(evaluate(t.scalar(*d.initial)), v.type, Conversion::Cast,
                                   link_.dateOrder());

        variables_[key] = std::move(v);
    }
}

void SessionImpl::runSetVariable(const Statement& s)
{
    Translator t(*this);
    Value v = evaluate(t.scalar(*s.where));
    assign(s.name, v);
    // SET @v counts as one row for @@ROWCOUNT.
    rowCount_ = 1;
}

bool SessionImpl::conditionHolds(const Statement& s)
{
    Translator t(*this);
    Value v = evaluate(t.condition(*s.where));
    // Only an integer 1 counts as true. NULL, 0 and every non-integer result count as false.
    return std::holds_alternative<std::int64_t>(v) && std::get<std::int64_t>(v) == 1;
}

// Options the engine does not honour are kept for @@OPTIONS; it behaves as with their defaults.
void SessionImpl::runSetOption(const Statement& s)
{
    // The option's value travels in newName and is compared in lowercase, as in value == "on".
    const std::string& value = s.newName;
    if (s.name == "dateformat") {
        std::optional<DateOrder> order = dateOrderNamed(value);
        if (!order)
            throw sqlError(Err::DateFormatUnsupported, {value});
        link_.setDateOrder(*order);
    } else if (s.name == "language") {
        // Only us_english, or english, is accepted, and both are stored as us_english.
        if (!equalsIgnoreCase(value, "us_english") && !equalsIgnoreCase(value, "english"))
            unsupported("the language '" + value + "'");
        std::string before = options_.language;
        options_.language = "us_english";
        out_->environmentChange({EnvironmentChange::Kind::Language, before, options_.language});
        sendMessage(5703, "Changed language setting to us_english.", s);
    } else if (s.name == "transaction") {
        options_.isolationLevel = value;
    } else if (s.name == "identity_insert") {
        setIdentityInsert(s.target, value == "on");
    } else if (value == "on" || value == "off") {
        options_.setSwitch(s.name, value == "on");
    } else {
        setNumericOption(s.name, value);
    }
    // The cached flags are refreshed after every SET, whichever option changed.
    xactAbort_ = options_.isOn("xact_abort");
    nocount_ = options_.isOn("nocount");
}

void SessionImpl::setNumericOption(const std::string& name, const std::string& value)
{
    int number = 0;
    try {
        // std::stoi reads a leading number and ignores what follows it, so "12abc" gives 12.
        // Out-of-range values also throw and land in the catch.
        number = std::stoi(value);
    } catch (const std::exception&) {
        if (name == "deadlock_priority")
            return;  // LOW, NORMAL, HIGH: one session at a time never deadlocks
        throw sqlError(Err::Syntax, {value});
    }
    if (name == "textsize")
        options_.textSize = number <= 0 ? 4096 : number;
    else if (name == "datefirst") {
        // DATEFIRST accepts only 1 through 7. Numeric options with other names are parsed and then
        // ignored.
        if (number < 1 || number > 7)
            unsupported("SET DATEFIRST " + value);
        options_.dateFirst = number;
    } else if (name == "lock_timeout")
        options_.lockTimeout = number;
}

void SessionImpl::runCreateTable(const Statement& s)
{
    std::string lower = toLower(s.target.name);
    // Names with the engine's reserved prefixes or names are refused as if the table already
    // existed. Matching ignores case.
    if (lower.rfind("_qmx", 0) == 0 || lower.rfind("sqlite_", 0) == 0 || lower == "sysobjects"
        || lower == "syscolumns")
        throw sqlError(Err::ObjectExists, {s.target.name});
    Translator t(*this);
    std::string sql = t.createTable(s);
    ErrorContext context = contextFor(s.target);
    // The savepoint makes creating the table and registering its identity all-or-nothing, inside
    // an explicit transaction or outside one.
    link_.exec("SAVEPOINT create_table");
    try {
        if (s.target.name.rfind("#@", 0) == 0) {  // may be declared again by a procedure
            tableVariablesMade_ = true;
            // A table variable is dropped from the temp schema first, so a procedure that runs
            // again can declare it afresh.
            link_.exec("DROP TABLE IF EXISTS " + quoteIdentifier(kTempSchema) + "."
                       + quoteIdentifier(s.target.name));
        }
        link_.exec(sql, context);
        registerIdentity(s, context.schema);
        link_.exec("RELEASE create_table");
    } catch (...) {
        // ROLLBACK TO alone would leave the savepoint on the stack, so it is released as well.
        link_.exec("ROLLBACK TO create_table");
        link_.exec("RELEASE create_table");
        throw;
    }
}

void SessionImpl::runCreateIndex(const Statement& s)
{
    Translator t(*this);
    std::string sql = t.createIndex(s);
    try {
        link_.exec(sql, contextFor(s.target));
    } catch (const SqlError& e) {
        // Errors 2714 and 208 from creating the index are reported as IndexExists and
        // ObjectNotFound; others pass through unchanged.
        if (e.number() == 2714)
            throw sqlError(Err::IndexExists, {s.name, s.target.name});
        if (e.number() == 208)
            throw sqlError(Err::ObjectNotFound, {s.target.name});
        throw;
    }
}

void SessionImpl::runCreateType(const Statement& s)
{
    auto base = systemType(s.type, LengthContext::Declaration);
    if (!base)
        throw sqlError(Err::UnknownSystemType, {s.type.name});
    // The name must not clash with a system type or with a user type already in the current
    // database.
    if (systemType(TypeName {s.name}, LengthContext::Declaration)
        || userType(currentSchema_, s.name))
        throw sqlError(Err::TypeExists, {s.name});
    std::string schema = quoteIdentifier(currentSchema_);
    // nullable is 1 for NULL, 0 for NOT NULL and -1 when neither was given; userType decodes the
    // same values.
    int nullable = s.nullable ? (*s.nullable ? 1 : 0) : -1;
    link_.exec("SAVEPOINT add_type");
    try {
        // _qmx_types is created only on the first CREATE TYPE in a database, which is why userType
        // treats a failed prepare as "no such type".
        link_.exec("CREATE TABLE IF NOT EXISTS " + schema
                   + "._qmx_types (name TEXT COLLATE NOCASE PRIMARY KEY, base TEXT NOT NULL, "
                     "nullable INT NOT NULL)");
        link_.exec("INSERT INTO " + schema + "._qmx_types (name, base, nullable) VALUES ("
                   + quoteLiteral(s.name) + ", " + quoteLiteral(base->encode()) + ", "
                   + std::to_string(nullable) + ")");
        link_.exec("RELEASE add_type");
    } catch (...) {
        link_.exec("ROLLBACK TO add_type");
        link_.exec("RELEASE add_type");
        throw;
    }
}

void SessionImpl::runDropTable(const Statement& s)
{
    // Tables are dropped in list order. A failure stops the loop, and tables already dropped stay
    // dropped unless an enclosing transaction is rolled back.
    for (const std::string& name : s.names) {
        ObjectName object {s.target.database, name, {}};
        std::string schema
            = isTempTable(name) ? std::string(kTempSchema) : schemaFor(object.database);
        try {
            link_.exec("DROP TABLE " + quoteIdentifier(schema) + "." + quoteIdentifier(name),
                       contextFor(object));
            forgetIdentity(schema, name);
        } catch (const SqlError& e) {
            // A missing table, error 208, becomes DropMissing; other errors pass through
            // unchanged.
            if (e.number() == 208)
                throw sqlError(Err::DropMissing, {"table", name});
            throw;
        }
    }
}

void SessionImpl::runDropIndex(const Statement& s)
{
    std::string schema
        = isTempTable(s.target.name) ? std::string(kTempSchema) : schemaFor(s.target.database);
    std::string stored = storedIndexName(s.target.name, s.name);
    try {
        // Any failure to drop, whatever its cause, is reported as a missing index.
        link_.exec("DROP INDEX " + quoteIdentifier(schema) + "." + quoteIdentifier(stored));
    } catch (const SqlError&) {
        throw sqlError(Err::DropMissing, {"index", s.target.name + "." + s.name});
    }
}

void SessionImpl::runDatabaseStatement(const Statement& s)
{
    switch (s.kind) {
    case StatementKind::CreateDatabase:
        requireNoTransaction("CREATE DATABASE");
        catalog_.createDatabase(s.name);
        return;
    case StatementKind::DropDatabase:
        requireNoTransaction("DROP DATABASE");
        for (const std::string& name : s.names) {
            // The current database cannot be dropped. Each other one is detached first, so this
            // connection no longer holds its file when the catalog removes it.
            if (equalsIgnoreCase(name, current_))
                throw sqlError(Err::DropInUse, {name});
            detachDatabase(name);
            catalog_.dropDatabase(name);
        }
        return;
    case StatementKind::Backup:
        requireNoTransaction("BACKUP DATABASE");
        catalog_.backupDatabase(s.name, s.file);
        return;
    case StatementKind::RestoreFileList: {
        SqlType name = *systemType(TypeName {"nvarchar", 128}, LengthContext::Declaration);
        SqlType path = *systemType(TypeName {"nvarchar", 260}, LengthContext::Declaration);
        SqlType type = *systemType(TypeName {"char", 1}, LengthContext::Declaration);
        std::vector<ColumnInfo> columns
            = {columnOfType("LogicalName", name), columnOfType("PhysicalName", path),
               columnOfType("Type", type), columnOfType("FileGroupName", name)};
        // Reading the list may throw before any result set is started, so no half-open result set
        // is sent.
        std::vector<BackupFileEntry> entries = catalog_.readFileList(s.file);
        out_->resultSetStart(columns);
        for (const BackupFileEntry& e : entries) {
            Value group
                = e.type == 'D' ? Value {std::string("PRIMARY")} : Value {std::monostate {}};
            // Data files, type 'D', belong to the PRIMARY group; other files get NULL. When the
            // client cancels, no more rows are sent, but the count still covers every entry.
            if (out_->row({e.logicalName, e.physicalName, std::string(1, e.type), group})
                == StreamControl::Cancel)
                break;
        }
        out_->resultSetEnd();
        rowCount_ = static_cast<std::int64_t>(entries.size());
        statementDone_ = {DoneKind::Statement, DoneCommand::Select, !nocount_, rowCount_, false};
        return;
    }
    case StatementKind::AlterDatabaseFile:
        requireNoTransaction("ALTER DATABASE");
        catalog_.renameLogicalFile(s.name, s.oldName, s.newName);
        return;
    default:
        return;
    }
}

void SessionImpl::runRestore(const Statement& s)
{
    requireNoTransaction("RESTORE DATABASE");
    // The current database cannot be restored. Any other is detached first so its file can be
    // replaced.
    if (equalsIgnoreCase(s.name, current_))
        throw sqlError(Err::DatabaseInUseExclusive);
    detachDatabase(s.name);
    catalog_.restoreDatabase(s.name, s.file, s.moves,
                             s.replace ? RestoreMode::Replace : RestoreMode::NoReplace);
}

void SessionImpl::runAlterLogin(const Statement& s)
{
    // Only the login sa exists, matched in any case; its new password travels in newName.
    if (!equalsIgnoreCase(s.name, "sa"))
        throw sqlError(Err::LoginNotFound, {s.name});
    catalog_.setSaPassword(s.newName);
}

// ---- explicit transactions ----

void SessionImpl::beginTransaction()
{
    // Only the outermost BEGIN TRANSACTION starts a SQLite transaction; nested ones only raise the
    // depth.
    if (transactionDepth_ == 0) {
        link_.exec("BEGIN");
        transactionBegun();
    }
    ++transactionDepth_;
}

void SessionImpl::commit()
{
    if (transactionDepth_ == 0)
        throw sqlError(Err::CommitWithoutBegin);
    // At depth 1, a connection already back in autocommit mode means SQLite ended the transaction
    // itself. The session resets, reports a rollback and throws instead of committing.
    if (transactionDepth_ == 1 && sqlite3_get_autocommit(link_.handle())) {
        // A failure (disk full, I/O) already rolled the whole transaction back.
        transactionDepth_ = 0;
        forgetAllColumns();
        transactionEnded(EnvironmentChange::Kind::RollbackTransaction);
        throw sqlError(Err::CommitWithoutBegin);
    }
    // Only the commit that brings the depth from 1 to 0 runs COMMIT. Example: at depth 2 a commit
    // only lowers the depth to 1.
    if (transactionDepth_ == 1) {
        link_.exec("COMMIT");
        transactionEnded(EnvironmentChange::Kind::CommitTransaction);
    }
    --transactionDepth_;
}

void SessionImpl::rollback()
{
    if (transactionDepth_ == 0)
        throw sqlError(Err::RollbackWithoutBegin);
    // ROLLBACK at any depth undoes everything and sets the depth to 0. SQL runs only if SQLite
    // still has a transaction open.
    transactionDepth_ = 0;
    forgetAllColumns();  // tables created or changed inside the transaction are gone
    if (!sqlite3_get_autocommit(link_.handle()))
        link_.exec("ROLLBACK");
    transactionEnded(EnvironmentChange::Kind::RollbackTransaction);
}

}  // namespace sqlengine
