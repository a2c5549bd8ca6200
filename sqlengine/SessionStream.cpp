// Running a batch as an ordered stream: each statement's items go to the consumer as they are
// made, errors included; the old execute() collects that stream.
#include "sqlengine/Errors.h"
#include "sqlengine/FlowSignals.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"
#include "sqlengine/ResultColumns.h"
#include "sqlengine/SessionImpl.h"
#include "sqlengine/WriteReleases.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace sqlengine {

namespace {

ErrorEnds endsOf(Abort abort)
{
    switch (abort) {
    case Abort::Statement:
        return ErrorEnds::Statement;
    case Abort::Batch:
        return ErrorEnds::Batch;
    case Abort::Transaction:
        return ErrorEnds::BatchAndTransaction;
    }
    return ErrorEnds::Batch;
}

// Statements that send a done of their own (control of flow and declarations do not).
bool sendsDone(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Block:
    case StatementKind::If:
    case StatementKind::Declare:
    case StatementKind::While:
    case StatementKind::Break:
    case StatementKind::Continue:
    case StatementKind::Return:
    case StatementKind::TryCatch:
        return false;
    default:
        return true;
    }
}

// The stream collected as execute() has always answered: the result sets, the rows changed by
// DML, and the batch-ending error, else the first error that ended only its statement.
class ResultCollector final : public BatchConsumer {
public:
    void resultSetStart(const std::vector<ColumnInfo>& columns) override
    {
        ResultSet& rs = result.resultSets.emplace_back();
        rs.columns.reserve(columns.size());
        for (const ColumnInfo& c : columns)
            rs.columns.push_back(c.name);
    }
    StreamControl row(const std::vector<Value>& values) override
    {
        result.resultSets.back().rows.push_back(values);
        return StreamControl::Continue;
    }
    void done(const DoneInfo& d) override
    {
        if (d.command == DoneCommand::Insert || d.command == DoneCommand::Update
            || d.command == DoneCommand::Delete)
            result.rowsAffected += d.count;
    }
    void error(const ServerMessage& e, ErrorEnds ends) override
    {
        SqlError raised(e.number, e.text, e.severity, e.state);
        if (ends != ErrorEnds::Statement)
            batchError = raised;
        else if (!firstError)
            firstError = raised;
    }

    BatchResult result;
    std::optional<SqlError> firstError;
    std::optional<SqlError> batchError;
};

}  // namespace

BatchResult SessionImpl::execute(const std::string& batch)
{
    ResultCollector collector;
    run(batch, collector);
    if (collector.batchError)
        throw *collector.batchError;
    if (collector.firstError)
        throw *collector.firstError;
    return std::move(collector.result);
}

namespace {

// Table variables live for their batch.
void dropTableVariables(SqliteLink& link)
{
    try {
        std::vector<std::string> names;
        SqliteStatement list = link.prepare("SELECT name FROM " + quoteIdentifier(kTempSchema)
                                            + ".sqlite_master WHERE type = 'table' AND name LIKE "
                                              "'#@%'");
        while (list.step())
            names.push_back(list.text(0));
        for (const std::string& name : names)
            link.exec("DROP TABLE " + quoteIdentifier(kTempSchema) + "." + quoteIdentifier(name));
    } catch (const SqlError&) {
        // left to the session's end, as any temporary table
    }
}

}  // namespace

BatchOutcome SessionImpl::run(const std::string& batch, BatchConsumer& consumer)
{
    batchText_ = &batch;
    std::shared_ptr<const ParsedBatch> statements;
    try {
        statements = parsed_.parse(batch);
    } catch (const SqlError& e) {
        batchText_ = nullptr;
        consumer.error(messageOf(e, nullptr), ErrorEnds::Batch);
        DoneInfo done;
        done.error = true;
        consumer.done(done);
        return BatchOutcome {false, true};
    }
    BatchOutcome outcome = runParsed(*statements, consumer);
    batchText_ = nullptr;
    return outcome;
}

namespace {

// Drivers declare the same few types call after call; parsing each costs more than the lookup.
const TypeName& declaredTypeName(const std::string& text)
{
    thread_local std::unordered_map<std::string, TypeName> parsed;
    if (auto it = parsed.find(text); it != parsed.end())
        return it->second;
    TypeName type = parseTypeName(text);  // throws for a type that is no type: nothing kept
    if (parsed.size() >= 256)
        parsed.clear();
    return parsed.emplace(text, std::move(type)).first->second;
}

}  // namespace

// A remote procedure call runs as EXEC of the procedure with the values given; its output
// parameters come back as items of the stream.
BatchOutcome SessionImpl::call(const std::string& procedure,
                               const std::vector<CallParameter>& parameters,
                               BatchConsumer& consumer)
{
    std::vector<StatementPtr> statements;
    auto exec = std::make_unique<Statement>(StatementKind::Exec);
    exec->name = procedure.substr(
        procedure.rfind('.') == std::string::npos ? 0 : procedure.rfind('.') + 1);
    exec->target.name = exec->name;
    for (const CallParameter& p : parameters) {
        ExecArg arg;
        arg.name = p.name;
        arg.output = p.output;
        arg.value = std::make_unique<Expr>(ExprKind::Literal);
        arg.value->value = p.value;
        if (!p.type.empty()) {
            // the value carries the type the client declared for it
            auto cast = std::make_unique<Expr>(ExprKind::Cast);
            try {
                cast->type = declaredTypeName(p.type);
                cast->args.push_back(std::move(arg.value));
                arg.value = std::move(cast);
            } catch (const SqlError&) {
                arg.value = std::move(cast->args.empty() ? arg.value : cast->args[0]);
            }
        }
        exec->execArgs.push_back(std::move(arg));
    }
    statements.push_back(std::move(exec));
    static const std::string kCallText;
    batchText_ = &kCallText;
    rpcCall_ = true;
    BatchOutcome outcome = runParsed(statements, consumer);
    rpcCall_ = false;
    batchText_ = nullptr;
    return outcome;
}

BatchOutcome SessionImpl::runParsed(const std::vector<StatementPtr>& statements,
                                    BatchConsumer& consumer)
{
    out_ = &consumer;
    anyError_ = false;
    variables_.clear();
    verified_.clear();
    cookieChecked_.clear();
    struct Done {
        SessionImpl& s;
        ~Done()
        {
            s.removeWaitHandlers();
            s.out_ = nullptr;
            s.variables_.clear();
            if (s.tableVariablesMade_)
                dropTableVariables(s.link_);
            s.tableVariablesMade_ = false;
        }
    } done {*this};
    installWaitHandlers();
    BatchOutcome outcome;
    try {
        for (const StatementPtr& s : statements)
            runStatement(*s);
    } catch (const BatchEnded&) {
    } catch (const ReturnSignal&) {
    } catch (const BreakSignal&) {
    } catch (const ContinueSignal&) {
    } catch (const BatchCancelled&) {
        outcome.cancelled = true;
    }
    outcome.anyError = anyError_;
    return outcome;
}

void SessionImpl::pollCancel()
{
    if (out_->cancelRequested())
        throw BatchCancelled {};
}

// Runs one statement of a batch; an error that ends only the statement is sent and the batch
// goes on, any other ends the batch.
void SessionImpl::runStatement(const Statement& s)
{
    pollCancel();
    if (s.kind == StatementKind::Block) {
        for (const StatementPtr& inner : s.body)
            runStatement(*inner);
        return;
    }
    if (runsControl(s))
        return;
    if (s.kind == StatementKind::If) {
        bool taken = false;
        try {
            pinned_.clear();
            taken = conditionHolds(s);
        } catch (const SqlError& e) {
            return failStatement(e, s);
        }
        lastError_ = 0;
        if (taken)
            runStatement(*s.body[0]);
        else if (s.hasElse)
            runStatement(*s.body[1]);
        return;
    }
    statementDone_ = DoneInfo {};
    statementDone_.kind = nestLevel_ > 0 ? DoneKind::InProcedure : DoneKind::Statement;
    for (int attempt = 0;; ++attempt) {
        try {
            run(s);
            lastError_ = pendingError_;
            pendingError_ = 0;
            break;
        } catch (const SqlError& e) {
            if (attempt < kReadTransactionRestarts && restartedReadTransaction(e)) {
                // refused again after a fresh start (a read of its own before the write):
                // give the writer holding the lock the time to commit
                if (attempt > 0)
                    waitForWriteRelease(writeReleases(), std::chrono::milliseconds(5));
                continue;
            }
            return failStatement(e, s);
        }
    }
    endStatement(s);
}

// A transaction that has only read is refused the write lock at once while another session
// holds it (SQLite does not wait there, lest two such transactions wait for each other), and
// for good once another session has committed after its first read. With nothing written to
// lose it starts again from the newest state, where the statement waits for the lock as any
// other: a read-committed transaction would see that state anyway.
bool SessionImpl::restartedReadTransaction(const SqlError& e)
{
    sqlite3* db = link_.handle();
    if (e.number() != 1222 || transactionDepth_ == 0 || !link_.lastErrorWasBusy()
        || sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ)
        return false;
    try {
        link_.exec("ROLLBACK");
        link_.exec("BEGIN");
    } catch (const SqlError&) {
        return false;
    }
    return true;
}

void SessionImpl::endStatement(const Statement& s)
{
    if (sendsDone(s.kind))
        out_->done(statementDone_);
}

void SessionImpl::failStatement(const SqlError& e, const Statement& s)
{
    if (interrupted_)
        endCancelled();
    lastError_ = e.number();
    rowCount_ = 0;
    pendingError_ = 0;
    const auto* user = dynamic_cast<const UserError*>(&e);
    Abort abort = user ? user->abort() : abortOf(e.number());
    if (abort == Abort::Statement && xactAbort_)
        abort = Abort::Transaction;
    // Some storage failures (disk full, I/O) end SQLite's transaction by themselves.
    bool lost = transactionDepth_ > 0 && sqlite3_get_autocommit(link_.handle());
    if (transactionDepth_ > 0 && (abort == Abort::Transaction || lost)) {
        transactionDepth_ = 0;
        forgetAllColumns();
        if (!lost) {
            try {
                link_.exec("ROLLBACK");
            } catch (const SqlError&) {
            }
        }
        transactionEnded(EnvironmentChange::Kind::RollbackTransaction);
    }
    if (tryDepth_ > 0 && e.severity() > 10)
        throw CaughtError {e, lineOf(s), procedure_};
    anyError_ = true;
    out_->error(messageOf(e, &s), endsOf(abort));
    DoneInfo done;
    done.kind = nestLevel_ > 0 ? DoneKind::InProcedure : DoneKind::Statement;
    done.command = statementDone_.command;
    done.error = true;
    out_->done(done);
    if (abort != Abort::Statement)
        throw BatchEnded {};
}

int SessionImpl::lineOf(const Statement& s) const
{
    if (!batchText_)
        return 1;
    std::size_t end = std::min(s.offset, batchText_->size());
    auto lineBreaks
        = std::count(batchText_->begin(), batchText_->begin() + static_cast<long>(end), '\n');
    return static_cast<int>(lineBreaks) + 1;
}

ServerMessage SessionImpl::messageOf(const SqlError& e, const Statement* s) const
{
    ServerMessage m;
    m.number = e.number();
    m.severity = e.severity();
    m.state = e.state();
    m.line = s ? lineOf(*s) : 1;
    m.text = e.what();
    m.procedure = procedure_;
    m.server = "(local)";
    return m;
}

void SessionImpl::sendMessage(int number, const std::string& text, const Statement& s)
{
    ServerMessage m;
    m.number = number;
    m.severity = 0;
    m.state = 1;
    m.line = lineOf(s);
    m.text = text;
    m.procedure = procedure_;
    m.server = "(local)";
    out_->message(m);
}

std::string SessionImpl::databaseOfSchema(const std::string& schema, const void* self)
{
    const auto* session = static_cast<const SessionImpl*>(self);
    std::string key = toLower(schema);
    if (key == kTempSchema)
        return "tempdb";
    auto it = session->attached_.find(key);
    return it != session->attached_.end() ? it->second.database : schema;
}

void SessionImpl::startCheckedResultSet(const TranslationMemo& memo, SqliteStatement& stmt,
                                        int repreparesBefore, const std::vector<Value>* row,
                                        VersionCheck check)
{
    CheckedStatement& checked = memo.checked;
    if (versionsDeferred(memo, check)) {
        if (stmt.generation() != checked.generation || stmt.reprepares() != checked.reprepares)
            throw StaleTranslation {};
        if (checked.columns)
            return out_->resultSetStart(*checked.columns);
    }
    bool typedByData = false;
    std::vector<ColumnInfo> columns
        = describeColumns(stmt.get(), memo.resultTypes, row, &databaseOfSchema, this, &typedByData);
    if (memo.reusable && !versionsDeferred(memo, check)) {
        // the versions were read before this step: what it ran is what they said, unless
        // SQLite had to prepare it again in between
        checked = {};
        if (stmt.reprepares() == repreparesBefore) {
            checked.generation = stmt.generation();
            checked.reprepares = repreparesBefore;
            if (!typedByData)
                checked.columns = columns;
        }
    }
    out_->resultSetStart(columns);
}

std::int64_t SessionImpl::streamQuery(const TranslationMemo& memo, RowsWanted wanted,
                                      VersionCheck check)
{
    const SqlText& text = memo.text;
    SqliteStatement& stmt = link_.cached(text.sql);
    StatementUse use(stmt);
    std::vector<Value> bound;
    bindParameters(stmt, text, bound);
    auto failure = [&](int rc) { return link_.error(rc, ErrorContext {}); };
    const auto columns = static_cast<std::size_t>(stmt.columnCount());
    std::vector<Value> row(columns);
    auto read = [&] {
        for (std::size_t c = 0; c < columns; ++c)
            row[c] = stmt.value(static_cast<int>(c));
    };
    const int repreparesBefore = stmt.reprepares();
    bool more = false;
    try {
        more = wanted == RowsWanted::All && stmt.step(failure);
    } catch (const SqlError&) {
        if (versionsDeferred(memo, check))
            throw StaleTranslation {};  // the error counts once the versions are read
        // as SQL Server: the columns are described before the error of the first row, but a
        // statement SQLite cannot prepare again (its table dropped meanwhile) has none
        SqliteStatement fresh = link_.prepare(text.sql);
        out_->resultSetStart(
            describeColumns(fresh.get(), memo.resultTypes, nullptr, &databaseOfSchema, this));
        throw;
    }
    if (more)
        read();
    if (wanted == RowsWanted::All)
        startCheckedResultSet(memo, stmt, repreparesBefore, more ? &row : nullptr, check);
    else
        out_->resultSetStart(
            describeColumns(stmt.get(), memo.resultTypes, nullptr, &databaseOfSchema, this));
    std::int64_t count = 0;
    while (more) {
        ++count;
        if (out_->row(row) == StreamControl::Cancel)
            throw BatchCancelled {};
        pollCancel();
        more = stmt.step(failure);
        if (more)
            read();
    }
    out_->resultSetEnd();
    return count;
}

}  // namespace sqlengine
