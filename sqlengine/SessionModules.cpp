// Procedures and views: their T-SQL text is kept in each database's _qmx_modules (so backups
// carry them); a view is also an SQLite view of its translated query. EXEC runs a procedure in a
// scope of its own: its parameters are its variables, and its RETURN gives the status.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"
#include "sqlengine/ResultColumns.h"
#include "sqlengine/SessionImpl.h"

namespace sqlengine {

namespace {

constexpr int kMaxNesting = 32;

// The table is qualified by the quoted schema, so each attached database keeps its own modules.
std::string moduleTable(const std::string& schema)
{
    return quoteIdentifier(schema) + "._qmx_modules";
}

}  // namespace

void SessionImpl::ensureModuleTable(const std::string& schema)
{
    // Name is a NOCASE primary key, so names that differ only in case collide, and INSERT OR
    // REPLACE overwrites the old row.
    link_.exec("CREATE TABLE IF NOT EXISTS " + moduleTable(schema)
               + " (name TEXT COLLATE NOCASE PRIMARY KEY, type TEXT NOT NULL, definition TEXT NOT "
                 "NULL, created TEXT NOT NULL)");
}

bool SessionImpl::moduleExists(const std::string& schema, const std::string& name, const char* type)
{
    // No columns means the module table does not exist. False is answered without preparing a
    // query against a missing table.
    if (columnsOf(schema, "_qmx_modules").empty())
        return false;
    // An empty type makes ?2 = '' true, so moduleExists(schema, name, "") asks whether a module of
    // any type has the name.
    SqliteStatement& find = link_.cached("SELECT 1 FROM " + moduleTable(schema)
                                         + " WHERE name = ?1 AND (?2 = '' OR type = ?2)");
    StatementUse use(find);
    find.bind(1, name).bind(2, type);
    return find.step();
}

void SessionImpl::checkModuleTarget(const Statement& s, const std::string& schema, const char* type)
{
    const bool exists = moduleExists(schema, s.target.name, type);
    // ALTER (replace) needs an existing module of this same type. CREATE fails if any module, or a
    // table with columns, already holds the name.
    if (s.replace && !exists)
        throw sqlError(Err::InvalidObject, {s.target.name});
    if (!s.replace
        && (exists || !columnsOf(schema, s.target.name).empty()
            || moduleExists(schema, s.target.name, "")))
        throw sqlError(Err::ObjectExists, {s.target.name});
}

void SessionImpl::runCreateProcedure(const Statement& s)
{
    std::string schema = schemaFor(s.target.database);
    checkModuleTarget(s, schema, "P");
    ensureModuleTable(schema);
    // Procedures are kept only as text. EXEC reads them back through findProcedure and parses them
    // in parsedModule.
    SqliteStatement put = link_.prepare("INSERT OR REPLACE INTO " + moduleTable(schema)
                                        + " (name, type, definition, created) VALUES (?1, 'P', ?2, "
                                          "?3)");
    put.bind(1, s.target.name).bind(2, s.text).bind(3, currentDateTimeText()).step();
}

void SessionImpl::runCreateView(const Statement& s)
{
    std::string schema = schemaFor(s.target.database);
    checkModuleTarget(s, schema, "V");
    Translator t(*this);
    std::string sql = t.createView(s, schema);
    // The savepoint makes the DROP VIEW, the CREATE VIEW and the module row succeed or fail
    // together, whether or not a transaction is open.
    link_.exec("SAVEPOINT create_view");
    try {
        // For a replace, the existing SQLite view is dropped first, because creating one under a
        // taken name fails.
        if (s.replace)
            link_.exec("DROP VIEW " + quoteIdentifier(schema) + "."
                       + quoteIdentifier(s.target.name));
        link_.exec(sql);
        ensureModuleTable(schema);
        SqliteStatement put = link_.prepare("INSERT OR REPLACE INTO " + moduleTable(schema)
                                            + " (name, type, definition, created) VALUES (?1, "
                                              "'V', ?2, ?3)");
        put.bind(1, s.target.name).bind(2, s.text).bind(3, currentDateTimeText()).step();
        link_.exec("RELEASE create_view");
    } catch (...) {
        // ROLLBACK TO leaves the savepoint on the stack, so it is released as well before the
        // error is rethrown.
        link_.exec("ROLLBACK TO create_view");
        link_.exec("RELEASE create_view");
        throw;
    }
}

void SessionImpl::runDropModule(const Statement& s)
{
    bool view = s.kind == StatementKind::DropView;
    // Every name is dropped from schemaFor(""). A missing name throws, and names earlier in the
    // list stay dropped.
    std::string schema = schemaFor("");
    for (const std::string& name : s.names) {
        if (!moduleExists(schema, name, view ? "V" : "P"))
            throw sqlError(Err::DropMissing, {view ? "view" : "procedure", name});
        if (view)
            link_.exec("DROP VIEW " + quoteIdentifier(schema) + "." + quoteIdentifier(name));
        SqliteStatement drop
            = link_.prepare("DELETE FROM " + moduleTable(schema) + " WHERE name = ?1");
        drop.bind(1, name).step();
    }
}

std::shared_ptr<const Statement> SessionImpl::parsedModule(const std::string& definition)
{
    // The cache is keyed by the full definition text, so an altered procedure is parsed afresh.
    auto it = parsedModules_.find(definition);
    if (it != parsedModules_.end())
        return it->second;
    std::vector<StatementPtr> parsed = parseBatch(definition);
    // A stored definition must parse as exactly one CREATE PROCEDURE statement. The error quotes
    // its first 20 characters.
    if (parsed.size() != 1 || parsed[0]->kind != StatementKind::CreateProcedure)
        throw sqlError(Err::Syntax, {definition.substr(0, 20)});
    // Clearing the cache is harmless to procedures already running, because the shared_ptr
    // returned to their caller keeps them alive.
    if (parsedModules_.size() >= 64)
        parsedModules_.clear();  // running procedures hold their own reference
    std::shared_ptr<const Statement> module(std::move(parsed[0]));
    parsedModules_[definition] = module;
    return module;
}

std::shared_ptr<const Statement> SessionImpl::findProcedure(const ObjectName& name,
                                                            std::string& schema)
{
    schema = schemaFor(name.database);
    std::string definition;
    // In a database with no module table, preparing the query throws. The catch then returns null
    // instead of failing.
    try {
        SqliteStatement& find = link_.cached("SELECT definition FROM " + moduleTable(schema)
                                             + " WHERE name = ?1 AND type = 'P'");
        StatementUse use(find);
        find.bind(1, name.name);
        if (!find.step())
            return nullptr;
        definition = find.text(0);
    } catch (const SqlError&) {
        // a database without modules has no table for them: asked only then, as it costs
        if (columnsOf(schema, "_qmx_modules").empty())
            return nullptr;
        throw;
    }
    return parsedModule(definition);
}

void SessionImpl::runExec(const Statement& s)
{
    statementDone_.kind = DoneKind::Procedure;
    // The evaluated string becomes the body of a procedure with no parameters. It therefore gets
    // its own variable scope, counts toward the nesting limit, and its RETURN status is dropped.
    if (s.name.empty()) {  // EXEC ('batch'): a batch of its own scope
        Translator t(*this);
        std::string text = valueText(evaluate(t.scalar(*s.exprs[0])));
        Statement definition(StatementKind::CreateProcedure);
        definition.text = text;
        for (StatementPtr& inner : parseBatch(text))
            definition.body.push_back(std::move(inner));
        std::vector<Value> unused;
        runProcedure(definition, s, unused);
        statementDone_ = DoneInfo {};
        // Once the inner batch is done, the statement reports as InProcedure when nested and as a
        // plain Statement otherwise.
        statementDone_.kind = nestLevel_ > 0 ? DoneKind::InProcedure : DoneKind::Statement;
        return;
    }
    // System procedures are tried before the module table, so a name they handle is never looked
    // up there.
    if (runSystemProcedure(s))
        return;
    std::string schema;
    std::shared_ptr<const Statement> definition = findProcedure(s.target, schema);
    if (!definition)
        throw sqlError(Err::ProcedureNotFound, {s.target.name});
    std::vector<Value> finalValues;
    // The depth is captured before the call so checkTransactionCount can compare it afterwards.
    const int transactionsBefore = transactionDepth_;
    std::int64_t status = runProcedure(*definition, s, finalValues);
    statementDone_ = DoneInfo {};
    statementDone_.kind = DoneKind::Procedure;
    out_->returnStatus(static_cast<int>(status));
    // EXEC @status = proc stores the status in that variable after the client has been sent it.
    if (!s.oldName.empty())
        assign(s.oldName, status);
    deliverOutputs(*definition, s.execArgs, 0, finalValues);
    // The count is checked after the outputs are delivered, so OUTPUT values reach the caller even
    // when this EXEC then fails.
    checkTransactionCount(transactionsBefore);
}

// As SQL Server: a procedure that leaves another transaction count than it found makes its
// EXEC fail after all it did (a rollback inside it stays done).
void SessionImpl::checkTransactionCount(int before) const
{
    if (transactionDepth_ != before)
        throw sqlError(Err::TransactionCountMismatch,
                       {std::to_string(before), std::to_string(transactionDepth_)});
}

// OUTPUT arguments: back into the caller's variables, or to the client of an RPC. Arguments
// from firstArg on stand for the procedure's parameters.
void SessionImpl::deliverOutputs(const Statement& definition, const std::vector<ExecArg>& args,
                                 std::size_t firstArg, const std::vector<Value>& finalValues)
{
    for (std::size_t i = firstArg; i < args.size(); ++i) {
        const ExecArg& a = args[i];
        if (!a.output)
            continue;
        // A positional argument maps to index i - firstArg; for example, with firstArg 1, args[2]
        // maps to params[1]. A named argument instead takes the index of the parameter with that
        // name.
        std::size_t p = i - firstArg;
        if (!a.name.empty())
            for (std::size_t k = 0; k < definition.params.size(); ++k)
                if (equalsIgnoreCase(definition.params[k].name, a.name))
                    p = k;
        // Output is skipped for an unknown index or a parameter not declared OUTPUT.
        if (p >= definition.params.size() || !definition.params[p].output)
            continue;
        // Only a top-level remote call sends values to the client, typed as declared. Otherwise a
        // value is assigned back only when the argument is a variable.
        if (rpcCall_ && nestLevel_ == 0) {
            Translator t(*this);
            SqlType type = t.resolveType(definition.params[p].type, LengthContext::Declaration,
                                         schemaFor(""));
            out_->outputParameter({definition.params[p].name,
                                   columnOfType(definition.params[p].name, type), finalValues[p]});
        } else if (a.value && a.value->kind == ExprKind::Variable) {
            assign(a.value->name, finalValues[p]);
        }
    }
}

std::int64_t SessionImpl::runProcedure(const Statement& definition, const Statement& call,
                                       std::vector<Value>& finalValues)
{
    // With 32 procedures already running, a 33rd call fails before any argument is evaluated.
    if (nestLevel_ >= kMaxNesting)
        throw sqlError(Err::NestingTooDeep);
    // Arguments by position, then by name; defaults for the rest.
    std::vector<std::optional<Value>> given(definition.params.size());
    Translator t(*this);
    bool named = false;
    // Positional arguments must come first: a positional one after a named one is a syntax error.
    // A repeated name overwrites the earlier value.
    for (std::size_t i = 0; i < call.execArgs.size(); ++i) {
        const ExecArg& a = call.execArgs[i];
        std::size_t p = i;
        if (!a.name.empty()) {
            named = true;
            p = definition.params.size();
            for (std::size_t k = 0; k < definition.params.size(); ++k)
                if (equalsIgnoreCase(definition.params[k].name, a.name))
                    p = k;
            if (p == definition.params.size())
                throw sqlError(Err::NotAParameter, {a.name, call.name});
        } else if (named) {
            throw sqlError(Err::Syntax, {","});
        } else if (p >= definition.params.size()) {
            throw sqlError(Err::TooManyArguments, {call.name});
        }
        // An argument with no value expression leaves its slot empty, so the parameter's default
        // applies.
        if (a.value)
            given[p] = evaluate(t.scalar(*a.value));
    }
    std::map<std::string, Variable> locals;
    std::string schema = schemaFor("");
    for (std::size_t k = 0; k < definition.params.size(); ++k) {
        const ProcedureParam& p = definition.params[k];
        // Arguments and defaults are evaluated here, before variables_ is swapped, so they see the
        // caller's variables. A missing OUTPUT parameter with no default starts as NULL.
        Variable v {t.resolveType(p.type, LengthContext::Declaration, schema), std::monostate {}};
        if (given[k])
            v.value = convertValue(*given[k], v.type, Conversion::Cast, link_.dateOrder());
        else if (p.defaultValue)
            v.value = convertValue(evaluate(t.scalar(*p.defaultValue)), v.type, Conversion::Cast,
                                   link_.dateOrder());
        else if (!p.output)
            throw sqlError(Err::ParameterNotSupplied, {call.name, p.name});
        locals[toLower(p.name)] = std::move(v);
    }
    // The procedure's own scope: variables, text for line numbers, name for messages; the SET
    // options it changes go back when it ends, as on SQL Server.
    struct Scope {
        // The destructor restores the caller's state on every exit, exceptions included. It also
        // re-derives nocount_ and xactAbort_ from the restored options.
        SessionImpl& s;
        std::map<std::string, Variable> variables;
        const std::string* text;
        std::string procedure;
        Value scopeIdentity;
        SessionOptions options;
        ~Scope()
        {
            s.variables_ = std::move(variables);
            s.batchText_ = text;
            s.procedure_ = std::move(procedure);
            s.scopeIdentity_ = std::move(scopeIdentity);
            s.options_ = std::move(options);
            s.nocount_ = s.options_.isOn("nocount");
            s.xactAbort_ = s.options_.isOn("xact_abort");
            --s.nestLevel_;
        }
    } scope {*this, std::move(variables_), batchText_, procedure_, scopeIdentity_, options_};
    // Inside the procedure, only its parameters are visible as variables.
    variables_ = std::move(locals);
    batchText_ = &definition.text;
    procedure_ = definition.target.name;
    // SCOPE_IDENTITY starts out NULL in each new scope.
    scopeIdentity_ = std::monostate {};
    ++nestLevel_;
    std::int64_t status = 0;
    try {
        for (const StatementPtr& inner : definition.body)
            runStatement(*inner);
    } catch (const ReturnSignal& r) {
        status = r.status;
    }
    // Values are read before Scope restores the caller's variables, in parameter order, so
    // finalValues[p] matches definition.params[p].
    finalValues.clear();
    for (const ProcedureParam& p : definition.params)
        finalValues.push_back(variables_[toLower(p.name)].value);
    return status;
}

}  // namespace sqlengine
