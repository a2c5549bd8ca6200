#pragma once
// A session: one SQLite connection on which the current database and every other database
// a statement names are attached, the batch's variables, and the statement runner.
#include "sqlengine/TranslationMemo.h"
#include "sqlengine/BatchCache.h"
#include "sqlengine/Ast.h"
#include "sqlengine/BatchStream.h"
#include "sqlengine/Catalog.h"
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/DatabaseLock.h"
#include "sqlengine/FlowSignals.h"
#include "sqlengine/SessionOptions.h"
#include "sqlengine/Engine.h"
#include "sqlengine/SqliteLink.h"
#include "sqlengine/Translator.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <sys/types.h>

namespace sqlengine {

class SessionImpl final : public Session, private NameResolver {
public:
    SessionImpl(const std::string& dataDir, const std::string& initialDatabase, PageReads reads);
    ~SessionImpl() override;

    BatchResult execute(const std::string& batch) override;
    BatchOutcome run(const std::string& batch, BatchConsumer& consumer) override;
    BatchOutcome call(const std::string& procedure, const std::vector<CallParameter>& parameters,
                      BatchConsumer& consumer) override;
    std::string currentDatabase() const override { return current_; }
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

private:
    struct Variable {
        SqlType type;
        Value value;
    };
    struct Attachment {
        std::string database;
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t lastUse = 0;
    };

    // NameResolver
    std::string schemaFor(const std::string& database) override;
    std::optional<SqlType> userType(const std::string& schema, const std::string& name) override;
    std::vector<std::pair<std::string, std::optional<SqlType>>>
    columnsOf(const std::string& schema, const std::string& table) override;
    std::optional<SqlType> variableType(const std::string& name) override;
    std::optional<IdentitySpec> identityOf(const std::string& schema,
                                           const std::string& table) override;
    int dateFirst() override { return options_.dateFirst; }
    std::optional<Value> sessionFunction(const std::string& name,
                                         const std::vector<Value>& args) override;
    Value databaseIdentity(const std::string& function, const std::vector<Value>& args);
    Value identityFunction(const std::string& function, const std::string& table);
    Value columnLength(const std::string& table, const std::string& column);

    // Identity columns (SessionIdentity.cpp).
    void registerIdentity(const Statement& s, const std::string& schema);
    void forgetIdentity(const std::string& schema, const std::string& table);
    void noteIdentity(const IdentityUse& use, const ObjectName& target, std::int64_t rows);

    // The batch runner (SessionStream.cpp).
    BatchOutcome runParsed(const std::vector<StatementPtr>& statements, BatchConsumer& consumer);
    void runStatement(const Statement& s);
    bool runsControl(const Statement& s);
    void runWhile(const Statement& s);
    void runTryCatch(const Statement& s);
    void runRaiserror(const Statement& s);
    void runThrow(const Statement& s);
    void runWaitFor(const Statement& s);
    void runExec(const Statement& s);
    void runCreateProcedure(const Statement& s);
    void runCreateView(const Statement& s);
    void runDropModule(const Statement& s);
    std::shared_ptr<const Statement> findProcedure(const ObjectName& name, std::string& schema);
    std::shared_ptr<const Statement> parsedModule(const std::string& definition);
    // A statement's translation kept from its last run (SessionMemo.cpp).
    // When a kept translation's schema versions are proven: read before it runs, or, for a
    // query whose statement ran clean since they were read, by SQLite at its first step.
    enum class VersionCheck { BeforeRun, AtFirstStep };
    TranslationMemo* reusableTranslation(const Statement& s, VersionCheck check);
    bool stillHolds(const TranslationMemo& memo, VersionCheck check);
    static bool versionsDeferred(const TranslationMemo& memo, VersionCheck check)
    {
        return check == VersionCheck::AtFirstStep && memo.checked.generation != 0;
    }
    std::optional<std::int64_t> schemaVersion(const std::string& schema);
    // The statement's translation: the one kept from its last run while it holds, else made
    // by translate and kept when nothing it read changes from run to run.
    template <typename Translate>
    std::shared_ptr<const TranslationMemo> translated(const Statement& s, Translate translate,
                                                      VersionCheck check = VersionCheck::BeforeRun)
    {
        if (reusableTranslation(s, check))
            return s.memo;
        RecordingResolver resolver = recorder();
        Translator t(resolver);
        auto memo = std::make_shared<TranslationMemo>();
        translate(t, *memo);
        memo->reusable = resolver.reusable() && !memo->text.identity;
        if (memo->reusable) {
            memo->pins = t.pins();
            memo->facts = std::move(resolver.facts());
        }
        s.memo = memo;
        return memo;
    }
    RecordingResolver recorder();
    // Runs a procedure with its arguments; answers the return status and the parameters' values.
    std::int64_t runProcedure(const Statement& definition, const Statement& call,
                              std::vector<Value>& finalValues);
    void checkTransactionCount(int before) const;
    void deliverOutputs(const Statement& definition, const std::vector<ExecArg>& args,
                        std::size_t firstArg, const std::vector<Value>& finalValues);
    bool runSystemProcedure(const Statement& call);
    // Catalog procedures (SessionCatalogProcedures.cpp).
    std::vector<Value> systemArguments(const Statement& call,
                                       const std::vector<std::string>& names);
    void sendResultSet(const std::vector<ColumnInfo>& columns,
                       const std::vector<std::vector<Value>>& rows);
    std::vector<std::pair<std::string, std::string>> catalogTables();
    void spTables(const Statement& call);
    void spColumns(const Statement& call);
    void spPkeys(const Statement& call);
    void spServerInfo(const Statement& call);
    // Keys, indexes and procedures (SessionDriverProcedures.cpp).
    std::vector<TableKey> tableKeys(const std::string& schema, const std::string& table);
    std::vector<std::string> procedureNames();
    void spFkeys(const Statement& call);
    void spStatistics(const Statement& call);
    void spSpecialColumns(const Statement& call);
    void spStoredProcedures(const Statement& call);
    void spSprocColumns(const Statement& call);
    // The server (SessionServerProcedures.cpp).
    void spDatatypeInfo(const Statement& call);
    void spHelpdb(const Statement& call);
    void spWho(const Statement& call);
    void ensureModuleTable(const std::string& schema);
    bool moduleExists(const std::string& schema, const std::string& name, const char* type);
    // CREATE needs a name no table or module holds, ALTER a module of this type to replace.
    void checkModuleTarget(const Statement& s, const std::string& schema, const char* type);
    void failStatement(const SqlError& e, const Statement& s);
    static constexpr int kReadTransactionRestarts = 100;
    bool restartedReadTransaction(const SqlError& e);
    void endStatement(const Statement& s);
    int lineOf(const Statement& s) const;
    ServerMessage messageOf(const SqlError& e, const Statement* s) const;
    void sendMessage(int number, const std::string& text, const Statement& s);
    // Streams a query's rows to the consumer as one result set; answers the rows sent.
    enum class RowsWanted { All, None };
    // Thrown by streamQuery before anything is sent when the schema its translation read
    // changed after all: the query is translated again and run afresh.
    struct StaleTranslation {};
    std::int64_t streamQuery(const TranslationMemo& memo, RowsWanted wanted, VersionCheck check);
    // After a query's first step: proves or notes the schema its translation read, then
    // describes its columns (kept with the translation when no row decides them).
    void startCheckedResultSet(const TranslationMemo& memo, SqliteStatement& stmt,
                               int repreparesBefore, const std::vector<Value>* row,
                               VersionCheck check);
    static std::string databaseOfSchema(const std::string& schema, const void* self);
    void pollCancel();
    // Waits and cancels inside SQLite (SessionWaits.cpp): a lock wait as long as LOCK_TIMEOUT
    // says, a long statement stopped when the consumer cancels.
    void installWaitHandlers();
    void removeWaitHandlers();
    static int lockWait(void* self, int attempts);
    static int progress(void* self);
    bool cancelWanted();
    [[noreturn]] void endCancelled();
    // The outermost transaction began or ended: the consumer hears of it.
    void transactionBegun();
    void transactionEnded(EnvironmentChange::Kind how);
    void run(const Statement& s);
    void runSelect(const Statement& s);
    void runSelectInto(const Statement& s);  // SessionSelectInto.cpp
    void runDml(const Statement& s);
    void runDeclare(const Statement& s);
    void runSetVariable(const Statement& s);
    bool conditionHolds(const Statement& s);
    void runSetOption(const Statement& s);
    void setNumericOption(const std::string& name, const std::string& value);
    void setIdentityInsert(const ObjectName& table, bool on);
    void runCreateTable(const Statement& s);
    void runCreateIndex(const Statement& s);
    void runCreateType(const Statement& s);
    void runDropTable(const Statement& s);
    void runDropIndex(const Statement& s);
    void runDatabaseStatement(const Statement& s);
    void runRestore(const Statement& s);
    void runAlterLogin(const Statement& s);

    void bindParameters(SqliteStatement& stmt, const SqlText& text, std::vector<Value>& bound);
    // Runs translated SQL; rows go to out when given. Returns the rows changed.
    std::int64_t runSql(const SqlText& text, ResultSet* out, const ErrorContext& context);
    Value evaluate(const SqlText& text);
    Value argumentValue(Translator& t, const Expr& e);
    Value variableValue(const std::string& name) const;
    Value systemVariable(const std::string& key, const std::string& name) const;
    Value caughtValue(const std::string& key) const;
    void assign(const std::string& name, const Value& v);

    void useDatabase(const std::string& name);
    std::string attach(const std::string& database, const std::string& path);
    void detach(const std::string& schemaKey);
    void detachDatabase(const std::string& database);
    void makeRoomForAttachment();
    std::string schemaNameFor(const std::string& database) const;
    ErrorContext contextFor(const ObjectName& name);
    void requireNoTransaction(const char* statement) const;
    void checkSchemaCookie(const std::string& schemaKey, const std::string& schema);
    void forgetColumns(const std::string& schemaKey);
    void forgetAllColumns();

    Catalog catalog_;
    PageReads pageReads_;
    SqliteLink link_;
    std::string current_;
    std::string currentSchema_;
    std::optional<DatabaseUseLock> useLock_;
    std::map<std::string, Attachment> attached_;  // by lower-case schema name
    std::set<std::string> pinned_;                // schemas of the statement being prepared
    std::set<std::string> verified_;              // schemas checked for replacement in this batch
    std::uint64_t useClock_ = 0;
    int transactionDepth_ = 0;
    std::uint64_t lastTransactionId_ = 0;
    bool interrupted_ = false;  // SQLite was stopped for a cancel
    std::chrono::steady_clock::time_point lockWaitStart_;
    std::uint64_t releasesSeen_ = 0;  // commits of this process at the last lock look

    std::map<std::string, Variable> variables_;  // by lower-case name, for one batch
    // Column types by "schema.table", kept across batches while the schema's cookie stays the same
    // (other sessions may change tables between batches; the cookie is read once per batch).
    std::map<std::string, std::vector<std::pair<std::string, std::optional<SqlType>>>> columnCache_;
    std::map<std::string, std::int64_t>
        schemaCookies_;                    // by lower-case schema, when columnCache_ was filled
    std::set<std::string> cookieChecked_;  // schemas whose cookie was read in this batch
    bool tableVariablesMade_ = false;  // a table variable waits to be dropped at the batch's end
    BatchCache parsed_;                // batches by shape
    std::int64_t rowCount_ = 0;
    std::map<std::string, std::optional<IdentitySpec>> identityCache_;   // as columnCache_
    std::optional<std::pair<std::string, std::string>> identityInsert_;  // schema key, table
    Value identity_;          // @@IDENTITY: the last identity value the session inserted
    Value scopeIdentity_;     // SCOPE_IDENTITY(): the same, within the batch or procedure
    int lastError_ = 0;       // @@ERROR: the number of the last statement's error
    bool xactAbort_ = false;  // SET XACT_ABORT, for the session
    bool nocount_ = false;    // SET NOCOUNT, for the session
    SessionOptions options_;
    int nestLevel_ = 0;  // @@NESTLEVEL: procedures running
    // The batch running: its text (for line numbers), its consumer, and the done its statement
    // will send.
    const std::string* batchText_ = nullptr;
    BatchConsumer* out_ = nullptr;
    bool anyError_ = false;
    DoneInfo statementDone_;
    // Control of flow, procedures and views (SessionFlow.cpp, SessionModules.cpp).
    int pendingError_ = 0;  // @@ERROR a statement leaves without failing (RAISERROR WITH SETERROR)
    int tryDepth_ = 0;      // BEGIN TRY blocks running
    std::vector<CaughtError> caught_;  // the errors of the CATCH blocks running, innermost last
    std::string procedure_;            // the procedure running, for messages
    bool rpcCall_ = false;             // the batch is a remote procedure call
    std::map<std::string, std::shared_ptr<const Statement>> parsedModules_;  // by definition
};

}  // namespace sqlengine
