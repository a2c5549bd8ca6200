#include "sqlengine/Parser.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Lexer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace sqlengine {

namespace {

// Words that end an expression, a select item or a table reference.
const std::set<std::string>& reservedWords()
{
    static const std::set<std::string> words = {
        "add",    "all",     "alter",   "and",     "any",     "as",       "asc",        "backup",
        "begin",  "between", "by",      "case",    "check",   "commit",   "constraint", "create",
        "cross",  "declare", "default", "delete",  "desc",    "distinct", "drop",       "else",
        "end",    "exec",    "execute", "exists",  "foreign", "from",     "full",       "go",
        "group",  "having",  "if",      "in",      "index",   "inner",    "insert",     "into",
        "is",     "join",    "key",     "left",    "like",    "not",      "null",       "on",
        "or",     "order",   "outer",   "primary", "print",   "restore",  "right",      "rollback",
        "select", "set",     "table",   "then",    "top",     "union",    "unique",     "update",
        "use",    "values",  "when",    "where",   "while",   "with"};
    return words;
}

bool isReserved(const Token& t)
{
    return t.kind == TokenKind::Word && reservedWords().count(toLower(t.text)) > 0;
}

constexpr int kMaxDepth = 200;

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text), tokens_(tokenize(text)) {}

    TypeName typeNameOnly()
    {
        TypeName t = typeName();
        if (peek().kind != TokenKind::End)
            fail();
        return t;
    }

    std::vector<StatementPtr> parseAll()
    {
        std::vector<StatementPtr> out;
        while (true) {
            while (isSymbol(";"))
                ++pos_;
            if (peek().kind == TokenKind::End)
                break;
            if (!out.empty() && startsModule())
                throw sqlError(Err::MustBeFirstInBatch,
                               {isWord("view", 1) ? "CREATE VIEW" : "CREATE/ALTER PROCEDURE"});
            // A batch may start with a procedure's name alone: EXEC is understood.
            if (out.empty() && isName() && !isStatementStart() && !isSymbol(":", 1)) {
                std::size_t offset = peek().offset;
                out.push_back(execStatement());
                out.back()->offset = offset;
                continue;
            }
            out.push_back(statement());
        }
        return out;
    }

private:
    // ---- token helpers ----
    const Token& peek(std::size_t ahead = 0) const
    {
        std::size_t k = pos_ + ahead;
        return k < tokens_.size() ? tokens_[k] : tokens_.back();
    }
    bool isWord(const char* w, std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Word && equalsIgnoreCase(t.text, w);
    }
    bool isSymbol(const char* s, std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == s;
    }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!isSymbol(s))
            return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void fail() const
    {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            throw sqlError(Err::Syntax, {pos_ > 0 ? tokens_[pos_ - 1].text : std::string()});
        std::string shown = t.text;
        if (t.kind == TokenKind::String || t.kind == TokenKind::NString)
            shown = "'" + t.text + "'";
        if (shown.size() > 60)
            shown = shown.substr(0, 60);
        throw sqlError(Err::Syntax, {shown});
    }
    [[noreturn]] void unsupported(const std::string& what) const
    {
        throw sqlError(Err::Unsupported, {what});
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            fail();
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            fail();
    }
    bool isName(std::size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !isReserved(t));
    }
    std::string name()
    {
        if (!isName())
            fail();
        return nonEmpty(tokens_[pos_++].text);
    }
    static const std::string& nonEmpty(const std::string& n)
    {
        if (n.empty())
            throw sqlError(Err::EmptyName);
        return n;
    }
    // Word or quoted name, reserved words allowed (after a dot, in option lists).
    std::string anyName()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
            fail();
        ++pos_;
        return nonEmpty(t.text);
    }
    struct DepthGuard {
        explicit DepthGuard(int& d) : depth(d)
        {
            if (++depth > kMaxDepth) {
                --depth;
                throw sqlError(Err::NestedTooDeeply);
            }
        }
        ~DepthGuard() { --depth; }
        int& depth;
    };

    // ---- names ----
    // multiPartName := name ('.' [name])*, at most four parts; an empty part as in db..table
    std::vector<std::string> multiPartName()
    {
        std::vector<std::string> parts;
        parts.push_back(name());
        while (isSymbol(".")) {
            ++pos_;
            if (isSymbol(".")) {
                parts.emplace_back();
                continue;
            }
            parts.push_back(anyName());
        }
        if (parts.size() > 4)
            fail();
        return parts;
    }

    // objectName := [[server.]database.][schema.]table
    ObjectName objectName()
    {
        std::vector<std::string> parts = multiPartName();
        ObjectName n;
        n.name = parts.back();
        if (n.name.empty())
            fail();
        if (parts.size() == 3)
            n.database = parts[0];
        if (parts.size() == 4)
            n.database = parts[1];
        if (parts.size() >= 2)
            n.owner = parts[parts.size() - 2];
        return n;
    }

    // ---- statements ----
    // statement := statementBody, within the nesting limit
    StatementPtr statement()
    {
        DepthGuard guard(depth_);
        std::size_t offset = peek().offset;
        StatementPtr s = statementBody();
        s->offset = offset;
        return s;
    }

    // statementBody := select | insert | update | delete | declare | set | if | begin | use name |
    // create | drop | backup | restore | alter | exec | commit [tran] | rollback [tran] | print
    // expr
    StatementPtr statementBody()
    {
        const Token& t = peek();
        if (t.kind == TokenKind::Symbol && t.text == "(")
            return selectStatement();
        if (t.kind != TokenKind::Word)
            fail();
        std::string w = toLower(t.text);
        if (w == "select")
            return selectStatement();
        if (w == "insert")
            return insertStatement();
        if (w == "update")
            return updateStatement();
        if (w == "delete")
            return deleteStatement();
        if (w == "declare")
            return declareStatement();
        if (w == "set")
            return setStatement();
        if (w == "if")
            return ifStatement();
        if (w == "begin")
            return beginStatement();
        if (w == "use") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::Use);
            s->name = name();
            return s;
        }
        if (w == "create")
            return createStatement();
        if (w == "drop")
            return dropStatement();
        if (w == "backup")
            return backupStatement();
        if (w == "restore")
            return restoreStatement();
        if (w == "alter")
            return alterStatement();
        if (w == "exec" || w == "execute" || equalsIgnoreCase(t.text, "sp_addtype"))
            return execStatement();
        if (w == "commit" || w == "rollback") {
            ++pos_;
            if (!acceptWord("transaction"))
                acceptWord("tran");
            return std::make_unique<Statement>(w == "commit" ? StatementKind::Commit
                                                             : StatementKind::Rollback);
        }
        if (w == "print") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::Print);
            s->where = expression();
            return s;
        }
        if (w == "go")
            throw sqlError(Err::Syntax, {"GO"});
        if (auto flow = controlStatement(w))
            return flow;
        fail();
    }

    // ---- control of flow ----
    // while := WHILE expr statement | BREAK | CONTINUE | RETURN [expr] | RAISERROR raiserror |
    // THROW [expr, expr, expr] | WAITFOR DELAY expr; nullptr when w starts none of them
    StatementPtr controlStatement(const std::string& w)
    {
        if (w == "while") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::While);
            s->where = expression();
            s->body.push_back(statement());
            return s;
        }
        if (w == "break" || w == "continue") {
            ++pos_;
            return std::make_unique<Statement>(w == "break" ? StatementKind::Break
                                                            : StatementKind::Continue);
        }
        if (w == "return") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::Return);
            if (!endsStatement())
                s->where = expression();
            return s;
        }
        if (w == "raiserror")
            return raiserrorStatement();
        if (w == "throw") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::Throw);
            if (!endsStatement()) {
                s->exprs.push_back(expression());
                expectSymbol(",");
                s->exprs.push_back(expression());
                expectSymbol(",");
                s->exprs.push_back(expression());
            }
            return s;
        }
        if (w == "waitfor") {
            ++pos_;
            auto s = std::make_unique<Statement>(StatementKind::WaitFor);
            if (!acceptWord("delay"))
                unsupported("WAITFOR " + peek().text);
            s->where = expression();
            return s;
        }
        return nullptr;
    }

    // True where no expression can follow: the end, ";", END, ELSE or the next statement.
    bool endsStatement() const
    {
        return peek().kind == TokenKind::End || isSymbol(";") || isWord("end") || isWord("else")
               || isStatementStart();
    }

    // raiserror := RAISERROR '(' expr ',' expr ',' expr {',' expr} ')' [WITH option {, option}]
    StatementPtr raiserrorStatement()
    {
        expectWord("raiserror");
        auto s = std::make_unique<Statement>(StatementKind::Raiserror);
        expectSymbol("(");
        do
            s->exprs.push_back(expression());
        while (acceptSymbol(","));
        expectSymbol(")");
        if (s->exprs.size() < 3)
            fail();
        if (acceptWord("with")) {
            do {
                if (acceptWord("seterror"))
                    s->replace = true;
                else if (!acceptWord("nowait") && !acceptWord("log"))
                    fail();
            } while (acceptSymbol(","));
        }
        return s;
    }

    // tryCatch := BEGIN TRY statement* END TRY BEGIN CATCH statement* END CATCH (BEGIN read)
    StatementPtr tryCatch()
    {
        expectWord("try");
        auto s = std::make_unique<Statement>(StatementKind::TryCatch);
        s->body.push_back(blockUntilEnd("try"));
        expectWord("begin");
        expectWord("catch");
        s->body.push_back(blockUntilEnd("catch"));
        return s;
    }

    // Statements up to END word.
    StatementPtr blockUntilEnd(const char* word)
    {
        auto block = std::make_unique<Statement>(StatementKind::Block);
        while (true) {
            while (isSymbol(";"))
                ++pos_;
            if (isWord("end") && isWord(word, 1)) {
                pos_ += 2;
                return block;
            }
            if (peek().kind == TokenKind::End)
                fail();
            block->body.push_back(statement());
        }
    }

    // ---- procedures and views ----
    bool startsModule() const
    {
        if (!isWord("create") && !isWord("alter"))
            return false;
        return isWord("procedure", 1) || isWord("proc", 1) || isWord("view", 1);
    }

    // procedure := (CREATE|ALTER) PROC[EDURE] objectName [param {, param}] [WITH word {, word}]
    // AS statement*    (CREATE/ALTER read; the procedure runs to the end of the batch)
    StatementPtr procedureStatement(bool alter, std::size_t start)
    {
        auto s = std::make_unique<Statement>(StatementKind::CreateProcedure);
        s->replace = alter;
        s->target = objectName();
        if (acceptSymbol(";"))
            unsupported("numbered procedures");
        bool parenthesized = acceptSymbol("(");
        while (peek().kind == TokenKind::Variable) {
            ProcedureParam p;
            p.name = tokens_[pos_++].text;
            acceptWord("as");
            p.type = typeName();
            if (acceptSymbol("="))
                p.defaultValue = expression();
            if (acceptWord("output") || acceptWord("out"))
                p.output = true;
            if (acceptWord("readonly"))
                unsupported("table-valued parameters");
            s->params.push_back(std::move(p));
            if (!acceptSymbol(","))
                break;
        }
        if (parenthesized)
            expectSymbol(")");
        if (acceptWord("with")) {
            do
                name();
            while (acceptSymbol(","));
        }
        expectWord("as");
        while (true) {
            while (isSymbol(";"))
                ++pos_;
            if (peek().kind == TokenKind::End)
                break;
            s->body.push_back(statement());
        }
        s->text = text_.substr(start);
        return s;
    }

    // view := (CREATE|ALTER) VIEW objectName ['(' name {, name} ')'] AS select
    StatementPtr viewStatement(bool alter, std::size_t start)
    {
        auto s = std::make_unique<Statement>(StatementKind::CreateView);
        s->replace = alter;
        s->target = objectName();
        if (acceptSymbol("(")) {
            do
                s->columns.push_back(name());
            while (acceptSymbol(","));
            expectSymbol(")");
        }
        if (acceptWord("with"))
            unsupported("view options");
        expectWord("as");
        s->select = select();
        if (acceptWord("with"))
            unsupported("WITH CHECK OPTION");
        while (isSymbol(";"))
            ++pos_;
        if (peek().kind != TokenKind::End)
            fail();
        s->text = text_.substr(start);
        return s;
    }

    // A module statement once CREATE or ALTER is read; nullptr when none follows.
    StatementPtr moduleStatement(bool alter, std::size_t start)
    {
        if (acceptWord("procedure") || acceptWord("proc"))
            return procedureStatement(alter, start);
        if (acceptWord("view"))
            return viewStatement(alter, start);
        return nullptr;
    }

    // A name standing alone as a procedure's argument is its text.
    bool isBareArgument() const
    {
        const Token& t = peek();
        bool name = t.kind == TokenKind::QuotedName
                    || (t.kind == TokenKind::Word && !isReserved(t) && !equalsIgnoreCase(t.text, "null"));
        if (!name || isSymbol(".", 1) || isSymbol("(", 1))
            return false;
        const Token& next = peek(1);
        return next.kind == TokenKind::End || (next.kind == TokenKind::Symbol && (next.text == "," || next.text == ";"))
               || (next.kind == TokenKind::Word
                   && (equalsIgnoreCase(next.text, "output") || equalsIgnoreCase(next.text, "out")
                       || isReserved(next)));
    }

    // exec := EXEC[UTE] ([@var =] objectName [arg {, arg}] | '(' expr ')')
    // arg := [@name =] (expr | DEFAULT) [OUTPUT | OUT]
    StatementPtr execCall()
    {
        auto s = std::make_unique<Statement>(StatementKind::Exec);
        if (acceptSymbol("(")) {
            s->exprs.push_back(expression());
            expectSymbol(")");
            return s;
        }
        if (peek().kind == TokenKind::Variable && isSymbol("=", 1)) {
            s->oldName = tokens_[pos_].text;
            pos_ += 2;
        }
        ObjectName proc = objectName();
        s->name = proc.name;
        s->target = proc;
        if (endsStatement())
            return s;
        do {
            ExecArg a;
            if (peek().kind == TokenKind::Variable && isSymbol("=", 1)) {
                a.name = tokens_[pos_].text;
                pos_ += 2;
            }
            if (isBareArgument())
                a.value = literal(tokens_[pos_++].text);  // sp_help T, @type = "'TABLE'"
            else if (!acceptWord("default"))
                a.value = expression();
            a.output = acceptWord("output") || acceptWord("out");
            s->execArgs.push_back(std::move(a));
        } while (acceptSymbol(","));
        return s;
    }

    // selectStatement := select
    StatementPtr selectStatement()
    {
        auto s = std::make_unique<Statement>(StatementKind::Select);
        s->select = select();
        return s;
    }

    // insert := INSERT [INTO] objectName ['(' name, ... ')'] (VALUES '(' expr|DEFAULT, ... ')', ...
    // | DEFAULT VALUES | select)
    StatementPtr insertStatement()
    {
        expectWord("insert");
        auto s = std::make_unique<Statement>(StatementKind::Insert);
        acceptWord("into");
        s->target = objectName();
        if (isSymbol("(") && !isWord("select", 1)) {
            ++pos_;
            do
                s->columns.push_back(name());
            while (acceptSymbol(","));
            expectSymbol(")");
        }
        if (acceptWord("values")) {
            do {
                expectSymbol("(");
                std::vector<ExprPtr> row;
                do
                    row.push_back(isWord("default") ? (++pos_, nullptr) : expression());
                while (acceptSymbol(","));
                expectSymbol(")");
                s->rows.push_back(std::move(row));
            } while (acceptSymbol(","));
        } else if (isWord("default")) {
            ++pos_;
            expectWord("values");
            s->defaultValues = true;
        } else if (isWord("select") || isSymbol("(")) {
            s->select = select();
        } else if (isWord("exec") || isWord("execute")) {
            unsupported("INSERT ... EXEC");
        } else {
            fail();
        }
        return s;
    }

    // update := UPDATE objectName SET (column|@var) = expr|DEFAULT, ... [FROM fromList] [WHERE
    // expr]
    StatementPtr updateStatement()
    {
        expectWord("update");
        auto s = std::make_unique<Statement>(StatementKind::Update);
        if (isWord("top"))
            unsupported("UPDATE TOP");
        s->target = objectName();
        expectWord("set");
        do {
            Assignment a;
            if (peek().kind == TokenKind::Variable) {
                a.column = tokens_[pos_++].text;
                expectSymbol("=");
            } else {
                std::vector<std::string> parts = multiPartName();
                a.column = parts.back();
                expectSymbol("=");
            }
            if (isWord("default")) {
                ++pos_;
            } else {
                a.value = expression();
            }
            s->sets.push_back(std::move(a));
        } while (acceptSymbol(","));
        if (acceptWord("from"))
            s->from = fromList();
        if (acceptWord("where")) {
            if (isWord("current"))
                unsupported("WHERE CURRENT OF");
            s->where = expression();
        }
        return s;
    }

    // delete := DELETE [FROM] objectName [FROM fromList] [WHERE expr]
    StatementPtr deleteStatement()
    {
        expectWord("delete");
        auto s = std::make_unique<Statement>(StatementKind::Delete);
        if (isWord("top"))
            unsupported("DELETE TOP");
        acceptWord("from");
        s->target = objectName();
        if (acceptWord("from"))
            s->from = fromList();
        if (acceptWord("where"))
            s->where = expression();
        return s;
    }

    // declare := DECLARE @var [AS] typeName ['=' expr], ...
    StatementPtr declareStatement()
    {
        expectWord("declare");
        auto s = std::make_unique<Statement>(StatementKind::Declare);
        do {
            if (peek().kind != TokenKind::Variable)
                fail();
            Declaration d;
            d.name = tokens_[pos_++].text;
            acceptWord("as");
            if (isWord("table") || isWord("cursor"))
                unsupported("table and cursor variables");
            d.type = typeName();
            if (acceptSymbol("="))
                d.initial = expression();
            s->declarations.push_back(std::move(d));
        } while (acceptSymbol(","));
        return s;
    }

    // set := SET @var '=' expr | SET option ON|OFF | SET DATEFORMAT word|string
    StatementPtr setStatement()
    {
        expectWord("set");
        if (peek().kind == TokenKind::Variable) {
            auto s = std::make_unique<Statement>(StatementKind::SetVariable);
            s->name = tokens_[pos_++].text;
            if (!acceptSymbol("=")) {
                if (isSymbol("+") || isSymbol("-") || isSymbol("*") || isSymbol("/"))
                    unsupported("compound assignment");
                fail();
            }
            s->where = expression();
            return s;
        }
        if (peek().kind != TokenKind::Word)
            fail();
        auto s = std::make_unique<Statement>(StatementKind::SetOption);
        s->name = toLower(tokens_[pos_++].text);
        if (s->name == "identity_insert")
            s->target = objectName();
        s->newName = setOptionValue(s->name);
        return s;
    }

    // The value of SET option: ON|OFF for switches, a number for sizes and times, a name or a
    // text for the date format and the language, the level of TRANSACTION ISOLATION LEVEL.
    std::string setOptionValue(const std::string& option)
    {
        static const std::set<std::string> onOff
            = {"nocount",         "ansi_nulls",         "quoted_identifier",
               "ansi_padding",    "ansi_warnings",      "arithabort",
               "concat_null_yields_null", "xact_abort", "implicit_transactions",
               "ansi_null_dflt_on", "ansi_null_dflt_off", "numeric_roundabort",
               "fmtonly",         "no_browsetable",     "identity_insert",
               "ansi_defaults",   "cursor_close_on_commit", "arithignore",
               "statistics_io",   "statistics_time",    "forceplan",
               "remote_proc_transactions"};
        static const std::set<std::string> numbers
            = {"textsize", "datefirst", "lock_timeout", "deadlock_priority",
               "query_governor_cost_limit"};
        if (onOff.count(option)) {
            if (acceptWord("on"))
                return "on";
            if (acceptWord("off"))
                return "off";
            fail();
        }
        if (numbers.count(option)) {
            bool negative = acceptSymbol("-");
            if (peek().kind == TokenKind::Number
                || (option == "deadlock_priority" && peek().kind == TokenKind::Word))
                return (negative ? "-" : "") + tokens_[pos_++].text;
            fail();
        }
        if (option == "dateformat" || option == "language") {
            if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
                return stringValue();
            if (peek().kind == TokenKind::Word || peek().kind == TokenKind::QuotedName)
                return tokens_[pos_++].text;
            fail();
        }
        if (option == "transaction")
            return isolationLevel();
        unsupported("SET " + option);
    }

    // isolationLevel := ISOLATION LEVEL (READ (UNCOMMITTED|COMMITTED) | REPEATABLE READ |
    // SNAPSHOT | SERIALIZABLE)
    std::string isolationLevel()
    {
        expectWord("isolation");
        expectWord("level");
        if (acceptWord("read")) {
            if (acceptWord("uncommitted"))
                return "read uncommitted";
            expectWord("committed");
            return "read committed";
        }
        if (acceptWord("repeatable")) {
            expectWord("read");
            return "repeatable read";
        }
        if (acceptWord("snapshot"))
            return "snapshot";
        expectWord("serializable");
        return "serializable";
    }

    // if := IF expr statement [;] [ELSE statement]
    StatementPtr ifStatement()
    {
        expectWord("if");
        auto s = std::make_unique<Statement>(StatementKind::If);
        s->where = expression();
        s->body.push_back(statement());
        while (isSymbol(";"))
            ++pos_;
        if (acceptWord("else")) {
            s->hasElse = true;
            s->body.push_back(statement());
        }
        return s;
    }

    // begin := BEGIN TRAN[SACTION] [name] | BEGIN statement* END
    StatementPtr beginStatement()
    {
        expectWord("begin");
        if (acceptWord("tran") || acceptWord("transaction")) {
            if (isName() && !isStatementStart())
                ++pos_;  // optional transaction name
            return std::make_unique<Statement>(StatementKind::BeginTransaction);
        }
        if (isWord("try"))
            return tryCatch();
        if (isWord("catch") || isWord("distributed"))
            unsupported("BEGIN " + peek().text);
        auto s = std::make_unique<Statement>(StatementKind::Block);
        while (true) {
            while (isSymbol(";"))
                ++pos_;
            if (acceptWord("end"))
                break;
            if (peek().kind == TokenKind::End)
                fail();
            s->body.push_back(statement());
        }
        return s;
    }

    bool isStatementStart() const
    {
        static const std::set<std::string> starts
            = {"select", "insert",  "update", "delete",   "declare", "set",     "if",
               "begin",  "use",     "create", "drop",     "backup",  "restore", "alter",
               "exec",   "execute", "commit", "rollback", "print", "while", "break",
               "continue", "return", "raiserror", "throw", "waitfor"};
        return peek().kind == TokenKind::Word && starts.count(toLower(peek().text)) > 0;
    }

    // ---- DDL ----
    // create := CREATE DATABASE name | CREATE TABLE createTable | CREATE TYPE name FROM typeName
    // [[NOT] NULL] | CREATE [UNIQUE] [[NON]CLUSTERED] INDEX createIndex
    StatementPtr createStatement()
    {
        std::size_t start = peek().offset;
        expectWord("create");
        if (auto module = moduleStatement(false, start))
            return module;
        if (acceptWord("database")) {
            auto s = std::make_unique<Statement>(StatementKind::CreateDatabase);
            s->name = name();
            if (isWord("on") || isWord("collate") || isWord("with") || isWord("log"))
                unsupported("CREATE DATABASE options");
            return s;
        }
        if (acceptWord("table"))
            return createTable();
        if (acceptWord("type")) {
            auto s = std::make_unique<Statement>(StatementKind::CreateType);
            s->name = objectName().name;
            expectWord("from");
            s->type = typeName();
            if (acceptWord("not")) {
                expectWord("null");
                s->nullable = false;
            } else if (acceptWord("null")) {
                s->nullable = true;
            }
            return s;
        }
        bool unique = acceptWord("unique");
        if (!acceptWord("clustered"))
            acceptWord("nonclustered");
        if (acceptWord("index"))
            return createIndex(unique);
        if (isWord("trigger") || isWord("function") || isWord("login") || isWord("user")
            || isWord("rule") || isWord("default"))
            unsupported("CREATE " + toLower(peek().text));
        fail();
    }

    // createIndex := name ON objectName '(' name [ASC|DESC], ... ')' [WITH options] [ON filegroup]
    StatementPtr createIndex(bool unique)
    {
        auto s = std::make_unique<Statement>(StatementKind::CreateIndex);
        s->unique = unique;
        s->name = name();
        expectWord("on");
        s->target = objectName();
        expectSymbol("(");
        do {
            s->columns.push_back(name());
            bool desc = false;
            if (acceptWord("desc"))
                desc = true;
            else
                acceptWord("asc");
            s->descending.push_back(desc);
        } while (acceptSymbol(","));
        expectSymbol(")");
        skipWithOptions();
        if (acceptWord("on"))
            name();  // filegroup
        return s;
    }

    // withOptions := WITH '(' ... ')' | WITH name ['=' primary], ...
    void skipWithOptions()
    {
        if (!isWord("with"))
            return;
        ++pos_;
        if (acceptSymbol("(")) {
            int depth = 1;
            while (depth > 0) {
                if (peek().kind == TokenKind::End)
                    fail();
                if (isSymbol("("))
                    ++depth;
                if (isSymbol(")"))
                    --depth;
                ++pos_;
            }
        } else {
            do {
                anyName();
                if (acceptSymbol("="))
                    primary();
            } while (acceptSymbol(","));
        }
    }

    // createTable := objectName '(' (columnDef | tableConstraint), ... ')' [ON name] [TEXTIMAGE_ON
    // name]
    StatementPtr createTable()
    {
        auto s = std::make_unique<Statement>(StatementKind::CreateTable);
        s->target = objectName();
        expectSymbol("(");
        do {
            if (isWord("constraint") || isWord("primary") || isWord("unique") || isWord("foreign")
                || isWord("check"))
                tableConstraint(*s);
            else
                s->columnDefs.push_back(columnDef(*s));
        } while (acceptSymbol(","));
        expectSymbol(")");
        if (acceptWord("on"))
            name();
        if (acceptWord("textimage_on"))
            name();
        return s;
    }

    // keyColumns := [[NON]CLUSTERED] '(' name [ASC|DESC], ... ')' [withOptions] [ON name]
    std::vector<std::string> keyColumns()
    {
        acceptWord("clustered") || acceptWord("nonclustered");
        expectSymbol("(");
        std::vector<std::string> cols;
        do {
            cols.push_back(name());
            if (!acceptWord("asc"))
                acceptWord("desc");
        } while (acceptSymbol(","));
        expectSymbol(")");
        skipWithOptions();
        if (acceptWord("on"))
            name();
        return cols;
    }

    // tableConstraint := [CONSTRAINT name] (PRIMARY KEY keyColumns | UNIQUE keyColumns)
    void tableConstraint(Statement& s)
    {
        std::string cname;
        if (acceptWord("constraint"))
            cname = name();
        if (acceptWord("primary")) {
            expectWord("key");
            if (!s.primaryKey.empty())
                fail();
            s.primaryKeyName = cname;
            s.primaryKey = keyColumns();
        } else if (acceptWord("unique")) {
            s.uniqueKeys.emplace_back(cname, keyColumns());
        } else if (isWord("foreign") || isWord("check") || isWord("default")) {
            unsupported(toLower(peek().text) + " constraints");
        } else {
            fail();
        }
    }

    // columnDef := name typeName ([CONSTRAINT name] (NOT NULL | NULL | DEFAULT expr | PRIMARY KEY
    // [[NON]CLUSTERED] | UNIQUE [[NON]CLUSTERED] | IDENTITY [(seed, increment)]))*
    ColumnDef columnDef(Statement& s)
    {
        ColumnDef c;
        c.name = name();
        if (isWord("as"))
            unsupported("computed columns");
        c.type = typeName();
        while (true) {
            std::string cname;
            if (acceptWord("constraint"))
                cname = name();
            if (acceptWord("not")) {
                expectWord("null");
                c.nullable = false;
            } else if (acceptWord("null")) {
                c.nullable = true;
            } else if (acceptWord("default")) {
                c.defaultValue = expression();
            } else if (acceptWord("primary")) {
                expectWord("key");
                if (!acceptWord("clustered"))
                    acceptWord("nonclustered");
                if (!s.primaryKey.empty())
                    fail();
                s.primaryKeyName = cname;
                s.primaryKey = {c.name};
            } else if (acceptWord("unique")) {
                if (!acceptWord("clustered"))
                    acceptWord("nonclustered");
                s.uniqueKeys.emplace_back(cname, std::vector<std::string> {c.name});
            } else if (acceptWord("identity")) {
                identitySpec(c);
            } else if (isWord("references") || isWord("check") || isWord("collate")
                       || isWord("rowguidcol")) {
                unsupported(toLower(peek().text) + " in a column definition");
            } else {
                if (!cname.empty())
                    fail();
                break;
            }
        }
        return c;
    }

    // identitySpec := IDENTITY ['(' seed ',' increment ')'] (IDENTITY already read)
    void identitySpec(ColumnDef& c)
    {
        c.identity = true;
        if (!acceptSymbol("("))
            return;
        c.identitySeed = signedInteger();
        expectSymbol(",");
        c.identityIncrement = signedInteger();
        expectSymbol(")");
        if (c.identityIncrement == 0)
            fail();
    }

    std::int64_t signedInteger()
    {
        bool negative = acceptSymbol("-");
        if (peek().kind != TokenKind::Number)
            fail();
        std::int64_t v = 0;
        const std::string& text = tokens_[pos_].text;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            fail();
        ++pos_;
        return negative ? -v : v;
    }

    // typeName := multiPartName ['(' MAX | int [',' int] ')'] | DOUBLE PRECISION
    TypeName typeName()
    {
        TypeName t;
        std::vector<std::string> parts = multiPartName();
        t.name = parts.back();
        if (equalsIgnoreCase(t.name, "double") && acceptWord("precision"))
            t.name = "float";
        if (acceptSymbol("(")) {
            if (acceptWord("max")) {
                t.length = -2;
            } else {
                t.length = smallInteger();
                if (acceptSymbol(","))
                    t.scale = smallInteger();
            }
            expectSymbol(")");
        }
        return t;
    }

    // smallInteger := digits (at most nine)
    int smallInteger()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Number || t.text.size() > 9
            || t.text.find_first_not_of("0123456789") != std::string::npos)
            fail();
        ++pos_;
        return std::stoi(t.text);
    }

    // drop := DROP DATABASE name, ... | DROP TABLE objectName, ... | DROP INDEX table.index | DROP
    // INDEX index ON objectName
    StatementPtr dropStatement()
    {
        expectWord("drop");
        if (acceptWord("database")) {
            auto s = std::make_unique<Statement>(StatementKind::DropDatabase);
            do
                s->names.push_back(name());
            while (acceptSymbol(","));
            return s;
        }
        if (acceptWord("table")) {
            auto s = std::make_unique<Statement>(StatementKind::DropTable);
            do {
                ObjectName n = objectName();
                s->names.push_back(n.name);
                if (!n.database.empty())
                    s->target = n;
            } while (acceptSymbol(","));
            if (s->names.size() > 1 && !s->target.database.empty())
                unsupported("DROP TABLE of several qualified tables");
            return s;
        }
        if (acceptWord("index")) {
            auto s = std::make_unique<Statement>(StatementKind::DropIndex);
            std::vector<std::string> parts = multiPartName();
            if (acceptWord("on")) {
                s->name = parts.back();
                s->target = objectName();
            } else {
                if (parts.size() < 2)
                    fail();
                s->name = parts.back();
                s->target.name = parts[parts.size() - 2];
            }
            return s;
        }
        if (acceptWord("procedure") || acceptWord("proc") || acceptWord("view")) {
            bool view = toLower(tokens_[pos_ - 1].text) == "view";
            auto s = std::make_unique<Statement>(view ? StatementKind::DropView
                                                      : StatementKind::DropProcedure);
            do
                s->names.push_back(objectName().name);
            while (acceptSymbol(","));
            return s;
        }
        if (isWord("trigger") || isWord("type") || isWord("function") || isWord("login")
            || isWord("user"))
            unsupported("DROP " + toLower(peek().text));
        fail();
    }

    // stringValue := 'text' | N'text'
    std::string stringValue()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::String && t.kind != TokenKind::NString)
            fail();
        ++pos_;
        return t.text;
    }

    // diskFile := DISK '=' stringValue
    std::string diskFile()
    {
        expectWord("disk");
        expectSymbol("=");
        return stringValue();
    }

    // backup := BACKUP DATABASE name TO diskFile [withOptions]
    StatementPtr backupStatement()
    {
        expectWord("backup");
        if (!acceptWord("database")) {
            if (isWord("log"))
                unsupported("BACKUP LOG");
            fail();
        }
        auto s = std::make_unique<Statement>(StatementKind::Backup);
        s->name = name();
        expectWord("to");
        s->file = diskFile();
        skipWithOptions();
        return s;
    }

    // restore := RESTORE FILELISTONLY FROM diskFile [withOptions] | RESTORE DATABASE name FROM
    // diskFile [WITH (MOVE stringValue TO stringValue | REPLACE | RECOVERY | STATS ['=' n]), ...]
    StatementPtr restoreStatement()
    {
        expectWord("restore");
        if (acceptWord("filelistonly")) {
            auto s = std::make_unique<Statement>(StatementKind::RestoreFileList);
            expectWord("from");
            s->file = diskFile();
            skipWithOptions();
            return s;
        }
        if (!acceptWord("database")) {
            if (isWord("headeronly") || isWord("verifyonly") || isWord("log")
                || isWord("labelonly"))
                unsupported("RESTORE " + toUpperWord(peek().text));
            fail();
        }
        auto s = std::make_unique<Statement>(StatementKind::RestoreDatabase);
        s->name = name();
        expectWord("from");
        s->file = diskFile();
        if (acceptWord("with")) {
            do {
                if (acceptWord("move")) {
                    std::string logical = stringValue();
                    expectWord("to");
                    s->moves.emplace_back(logical, stringValue());
                } else if (acceptWord("replace")) {
                    s->replace = true;
                } else if (acceptWord("recovery") || acceptWord("stats")) {
                    if (acceptSymbol("="))
                        primary();
                } else if (isWord("norecovery") || isWord("standby") || isWord("file")) {
                    unsupported("RESTORE option " + toUpperWord(peek().text));
                } else {
                    fail();
                }
            } while (acceptSymbol(","));
        }
        return s;
    }

    static std::string toUpperWord(std::string s)
    {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // alter := ALTER DATABASE name MODIFY FILE '(' NAME '=' x ',' NEWNAME '=' y ')' | ALTER LOGIN
    // name WITH PASSWORD '=' stringValue
    StatementPtr alterStatement()
    {
        std::size_t start = peek().offset;
        expectWord("alter");
        if (auto module = moduleStatement(true, start))
            return module;
        if (acceptWord("database")) {
            auto s = std::make_unique<Statement>(StatementKind::AlterDatabaseFile);
            s->name = name();
            if (!acceptWord("modify"))
                unsupported("ALTER DATABASE other than MODIFY FILE");
            expectWord("file");
            expectSymbol("(");
            do {
                std::string key = toLower(anyName());
                expectSymbol("=");
                std::string value;
                if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
                    value = stringValue();
                else
                    value = name();
                if (key == "name")
                    s->oldName = value;
                else if (key == "newname")
                    s->newName = value;
                else
                    unsupported("MODIFY FILE option " + key);
            } while (acceptSymbol(","));
            expectSymbol(")");
            if (s->oldName.empty() || s->newName.empty())
                fail();
            return s;
        }
        if (acceptWord("login")) {
            auto s = std::make_unique<Statement>(StatementKind::AlterLogin);
            s->name = name();
            expectWord("with");
            expectWord("password");
            expectSymbol("=");
            s->newName = stringValue();
            if (isWord("old_password"))
                unsupported("OLD_PASSWORD");
            return s;
        }
        if (isWord("table"))
            unsupported("ALTER TABLE");
        fail();
    }

    // exec := [EXEC[UTE]] sp_addtype name ',' 'baseType' [',' 'NULL'|'NOT NULL'|'NONULL']
    StatementPtr execStatement()
    {
        if (!acceptWord("exec"))
            acceptWord("execute");
        if (!isWord("sp_addtype") && !(isWord("dbo") && isWord("sp_addtype", 2)))
            return execCall();
        std::vector<std::string> proc = multiPartName();
        auto s = std::make_unique<Statement>(StatementKind::CreateType);
        auto arg = [&]() -> std::string {
            if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
                return stringValue();
            return name();
        };
        s->name = arg();
        expectSymbol(",");
        std::string base = arg();
        Parser sub(base);
        s->type = sub.typeName();
        if (sub.peek().kind != TokenKind::End)
            sub.fail();
        if (acceptSymbol(",")) {
            std::string n = toLower(arg());
            if (n == "not null")
                s->nullable = false;
            else if (n == "null")
                s->nullable = true;
            else if (n != "nonull")
                fail();
            else
                s->nullable = false;
        }
        return s;
    }

    // ---- SELECT ----
    // select := ('(' select ')' | selectCore) [UNION [ALL] select]
    std::unique_ptr<Select> select()
    {
        DepthGuard guard(depth_);
        std::unique_ptr<Select> sel;
        if (acceptSymbol("(")) {
            sel = select();
            expectSymbol(")");
        } else {
            sel = selectCore();
        }
        if (acceptWord("union")) {
            sel->unionAll = acceptWord("all");
            sel->unionNext = select();
        }
        return sel;
    }

    // selectCore := SELECT [DISTINCT|ALL] [TOP (expr)|primary [PERCENT]] selectItem, ... [FROM
    // fromList] [WHERE expr] [GROUP BY expr, ...] [HAVING expr] [ORDER BY expr [ASC|DESC], ...]
    std::unique_ptr<Select> selectCore()
    {
        expectWord("select");
        auto sel = std::make_unique<Select>();
        if (acceptWord("distinct"))
            sel->distinct = true;
        else
            acceptWord("all");
        if (acceptWord("top")) {
            if (acceptSymbol("(")) {
                sel->top = expression();
                expectSymbol(")");
            } else {
                sel->top = primary();
            }
            if (acceptWord("percent"))
                sel->topPercent = true;
            if (isWord("with"))
                unsupported("TOP WITH TIES");
        }
        do
            sel->items.push_back(selectItem());
        while (acceptSymbol(","));
        if (isWord("into"))
            unsupported("SELECT INTO");
        if (acceptWord("from"))
            sel->from = fromList();
        if (acceptWord("where"))
            sel->where = expression();
        if (acceptWord("group")) {
            expectWord("by");
            do
                sel->groupBy.push_back(expression());
            while (acceptSymbol(","));
        }
        if (acceptWord("having"))
            sel->having = expression();
        if (acceptWord("order")) {
            expectWord("by");
            do {
                OrderItem o;
                o.expr = expression();
                if (acceptWord("desc"))
                    o.descending = true;
                else
                    acceptWord("asc");
                sel->orderBy.push_back(std::move(o));
            } while (acceptSymbol(","));
        }
        if (isWord("for") || isWord("option") || isWord("compute"))
            unsupported(toUpperWord(peek().text) + " clause");
        return sel;
    }

    // selectItem := * | name.* | @var '=' expr | alias '=' expr | expr [[AS] alias]
    SelectItem selectItem()
    {
        SelectItem item;
        if (acceptSymbol("*"))
            return item;
        if (isName() && isSymbol(".", 1) && isSymbol("*", 2)) {
            item.starQualifier = name();
            pos_ += 2;
            return item;
        }
        if (peek().kind == TokenKind::Variable && isSymbol("=", 1)) {
            item.assignTo = tokens_[pos_].text;
            pos_ += 2;
            item.expr = expression();
            return item;
        }
        // alias = expression
        if ((peek().kind == TokenKind::Word || peek().kind == TokenKind::QuotedName
             || peek().kind == TokenKind::String)
            && isSymbol("=", 1) && !isReserved(peek())) {
            item.alias = peek().text;
            pos_ += 2;
            item.expr = expression();
            return item;
        }
        item.expr = expression();
        if (acceptWord("as")) {
            if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
                item.alias = stringValue();
            else
                item.alias = anyName();
        } else if (isName()) {
            item.alias = name();
        } else if (peek().kind == TokenKind::String) {
            item.alias = stringValue();
        }
        return item;
    }

    // fromList := tableRef ((',' | CROSS JOIN) tableRef | [INNER|LEFT|RIGHT|FULL [OUTER]] JOIN
    // tableRef ON expr)*
    std::vector<TableRef> fromList()
    {
        std::vector<TableRef> refs;
        refs.push_back(tableRef(TableRef::Join::First));
        while (true) {
            if (acceptSymbol(",")) {
                refs.push_back(tableRef(TableRef::Join::Cross));
                continue;
            }
            TableRef::Join join;
            if (acceptWord("join")) {
                join = TableRef::Join::Inner;
            } else if (acceptWord("inner")) {
                expectWord("join");
                join = TableRef::Join::Inner;
            } else if (isWord("left") || isWord("right") || isWord("full")) {
                std::string w = toLower(tokens_[pos_++].text);
                acceptWord("outer");
                expectWord("join");
                join = w == "left"    ? TableRef::Join::Left
                       : w == "right" ? TableRef::Join::Right
                                      : TableRef::Join::Full;
            } else if (acceptWord("cross")) {
                if (isWord("apply"))
                    unsupported("CROSS APPLY");
                expectWord("join");
                refs.push_back(tableRef(TableRef::Join::Cross));
                continue;
            } else {
                break;
            }
            TableRef ref = tableRef(join);
            expectWord("on");
            ref.on = expression();
            refs.push_back(std::move(ref));
        }
        return refs;
    }

    // tableRef := (objectName | '(' select ')') [[AS] alias] [WITH '(' hints ')']
    TableRef tableRef(TableRef::Join join)
    {
        TableRef ref;
        ref.join = join;
        if (isSymbol("(")) {
            if (!isWord("select", 1) && !isSymbol("(", 1))
                unsupported("parenthesized joins");
            ++pos_;
            ref.derived = select();
            expectSymbol(")");
        } else {
            ref.table = objectName();
        }
        if (acceptWord("as"))
            ref.alias = name();
        else if (isName())
            ref.alias = name();
        if (isWord("with") && isSymbol("(", 1)) {
            ++pos_;
            skipParenthesized();  // table hints such as (nolock)
        }
        if (ref.derived && ref.alias.empty())
            throw sqlError(Err::Syntax, {")"});
        return ref;
    }

    // parenthesized := '(' anything balanced ')'
    void skipParenthesized()
    {
        expectSymbol("(");
        int depth = 1;
        while (depth > 0) {
            if (peek().kind == TokenKind::End)
                fail();
            if (isSymbol("("))
                ++depth;
            if (isSymbol(")"))
                --depth;
            ++pos_;
        }
    }

    // ---- expressions ----
    // expression := orExpr
    ExprPtr expression()
    {
        DepthGuard guard(depth_);
        return orExpr();
    }

    static ExprPtr binary(const std::string& op, ExprPtr a, ExprPtr b)
    {
        auto e = std::make_unique<Expr>(ExprKind::Binary);
        e->height = 1 + std::max(a->height, b->height);
        if (e->height > kMaxDepth * 4)
            throw sqlError(Err::NestedTooDeeply);
        e->name = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // orExpr := andExpr (OR andExpr)*
    ExprPtr orExpr()
    {
        ExprPtr left = andExpr();
        while (acceptWord("or"))
            left = binary("or", std::move(left), andExpr());
        return left;
    }

    // andExpr := notExpr (AND notExpr)*
    ExprPtr andExpr()
    {
        ExprPtr left = notExpr();
        while (acceptWord("and"))
            left = binary("and", std::move(left), notExpr());
        return left;
    }

    // notExpr := NOT notExpr | predicate
    ExprPtr notExpr()
    {
        if (acceptWord("not")) {
            DepthGuard guard(depth_);
            auto e = std::make_unique<Expr>(ExprKind::Unary);
            e->name = "not";
            e->args.push_back(notExpr());
            return e;
        }
        return predicate();
    }

    // predicate := EXISTS '(' select ')' | additive [compareOp additive | [NOT] IN '(' select |
    // expr, ... ')' | [NOT] LIKE additive | [NOT] BETWEEN additive AND additive | IS [NOT] NULL]
    ExprPtr predicate()
    {
        if (isWord("exists")) {
            ++pos_;
            expectSymbol("(");
            auto e = std::make_unique<Expr>(ExprKind::Exists);
            e->select = select();
            expectSymbol(")");
            return e;
        }
        ExprPtr left = additive();
        static const std::set<std::string> comparisons = {"=", "<>", "<", ">", "<=", ">="};
        if (peek().kind == TokenKind::Symbol && comparisons.count(peek().text)) {
            std::string op = tokens_[pos_++].text;
            if (isWord("all") || isWord("any") || isWord("some"))
                unsupported("ALL/ANY/SOME comparisons");
            return binary(op, std::move(left), additive());
        }
        bool negated = false;
        if (isWord("not") && (isWord("in", 1) || isWord("like", 1) || isWord("between", 1))) {
            ++pos_;
            negated = true;
        }
        if (acceptWord("in")) {
            expectSymbol("(");
            ExprPtr e;
            if (isWord("select")) {
                e = std::make_unique<Expr>(ExprKind::InSelect);
                e->args.push_back(std::move(left));
                e->select = select();
            } else {
                e = std::make_unique<Expr>(ExprKind::InList);
                e->args.push_back(std::move(left));
                do
                    e->args.push_back(expression());
                while (acceptSymbol(","));
            }
            expectSymbol(")");
            e->negated = negated;
            return e;
        }
        if (acceptWord("like")) {
            auto e = std::make_unique<Expr>(ExprKind::Like);
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            if (isWord("escape"))
                unsupported("LIKE ... ESCAPE");
            e->negated = negated;
            return e;
        }
        if (acceptWord("between")) {
            auto e = std::make_unique<Expr>(ExprKind::Between);
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            expectWord("and");
            e->args.push_back(additive());
            e->negated = negated;
            return e;
        }
        if (negated)
            fail();
        if (acceptWord("is")) {
            auto e = std::make_unique<Expr>(ExprKind::IsNull);
            e->negated = acceptWord("not");
            expectWord("null");
            e->args.push_back(std::move(left));
            return e;
        }
        return left;
    }

    // additive := multiplicative ((+ | - | & | '|' | ^) multiplicative)*
    ExprPtr additive()
    {
        ExprPtr left = multiplicative();
        while (isSymbol("+") || isSymbol("-") || isSymbol("&") || isSymbol("|") || isSymbol("^")) {
            std::string op = tokens_[pos_++].text;
            left = binary(op, std::move(left), multiplicative());
        }
        return left;
    }

    // multiplicative := unary ((* | / | %) unary)*
    ExprPtr multiplicative()
    {
        ExprPtr left = unary();
        while (isSymbol("*") || isSymbol("/") || isSymbol("%")) {
            std::string op = tokens_[pos_++].text;
            left = binary(op, std::move(left), unary());
        }
        return left;
    }

    // unary := (- | + | ~) unary | primary
    ExprPtr unary()
    {
        if (isSymbol("-") || isSymbol("+") || isSymbol("~")) {
            DepthGuard guard(depth_);
            std::string op = tokens_[pos_++].text;
            ExprPtr operand = unary();
            if (op == "-" && operand->kind == ExprKind::Literal) {
                if (auto* i = std::get_if<std::int64_t>(&operand->value)) {
                    if (*i != INT64_MIN) {
                        *i = -*i;
                        return operand;
                    }
                } else if (auto* d = std::get_if<double>(&operand->value)) {
                    *d = -*d;
                    return operand;
                }
            }
            if (op == "+")
                return operand;
            auto e = std::make_unique<Expr>(ExprKind::Unary);
            e->name = op;
            e->args.push_back(std::move(operand));
            return e;
        }
        return primary();
    }

    ExprPtr literal(Value v)
    {
        auto e = std::make_unique<Expr>(ExprKind::Literal);
        e->value = std::move(v);
        return e;
    }

    ExprPtr numberLiteral(const std::string& text)
    {
        bool integral = text.find_first_of(".eE") == std::string::npos;
        if (integral) {
            std::int64_t v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec == std::errc() && r.ptr == text.data() + text.size())
                return literal(v);
        }
        try {
            return literal(std::stod(text));
        } catch (const std::exception&) {
            throw sqlError(Err::ArithmeticOverflow, {"expression", "numeric"});
        }
    }

    ExprPtr binaryLiteral(const std::string& hex)
    {
        Blob b;
        std::string digits = hex.size() % 2 ? "0" + hex : hex;
        for (std::size_t i = 0; i < digits.size(); i += 2)
            b.bytes.push_back(
                static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        return literal(std::move(b));
    }

    // primary := number | string | 0xhex | @var | @@name | '(' select ')' | '(' expr ')' | NULL |
    // caseExpr | castExpr | convertExpr | nameOrCall
    ExprPtr primary()
    {
        DepthGuard guard(depth_);
        const Token t = peek();
        switch (t.kind) {
        case TokenKind::Number:
            ++pos_;
            return numberLiteral(t.text);
        case TokenKind::String:
        case TokenKind::NString:
            ++pos_;
            return literal(t.text);
        case TokenKind::Binary:
            ++pos_;
            return binaryLiteral(t.text);
        case TokenKind::Variable: {
            ++pos_;
            auto e = std::make_unique<Expr>(ExprKind::Variable);
            e->name = t.text;
            return e;
        }
        case TokenKind::SysVariable: {
            ++pos_;
            auto e = std::make_unique<Expr>(ExprKind::SysVariable);
            e->name = toLower(t.text);
            return e;
        }
        case TokenKind::Symbol:
            if (t.text == "(") {
                ++pos_;
                ExprPtr e;
                if (isWord("select")) {
                    e = std::make_unique<Expr>(ExprKind::Subquery);
                    e->select = select();
                } else {
                    e = expression();
                }
                expectSymbol(")");
                return e;
            }
            fail();
        case TokenKind::Word:
            if (equalsIgnoreCase(t.text, "null")) {
                ++pos_;
                return literal(std::monostate {});
            }
            if (equalsIgnoreCase(t.text, "case"))
                return caseExpr();
            if (equalsIgnoreCase(t.text, "cast") && isSymbol("(", 1))
                return castExpr();
            if (equalsIgnoreCase(t.text, "convert") && isSymbol("(", 1))
                return convertExpr();
            if (isReserved(t)
                && !(isSymbol("(", 1)
                     && (equalsIgnoreCase(t.text, "left") || equalsIgnoreCase(t.text, "right"))))
                fail();
            [[fallthrough]];
        case TokenKind::QuotedName:
            return nameOrCall();
        default:
            fail();
        }
    }

    // nameOrCall := word '(' [* | [DISTINCT|ALL] expr, ...] ')' | multiPartName
    ExprPtr nameOrCall()
    {
        if (peek().kind == TokenKind::Word && isSymbol("(", 1)) {
            auto e = std::make_unique<Expr>(ExprKind::Function);
            e->name = toLower(tokens_[pos_].text);
            pos_ += 2;
            if (acceptSymbol("*")) {
                e->star = true;
            } else if (!isSymbol(")")) {
                if (acceptWord("distinct"))
                    e->distinct = true;
                else
                    acceptWord("all");
                do
                    e->args.push_back(expression());
                while (acceptSymbol(","));
            }
            expectSymbol(")");
            if (isWord("over"))
                unsupported("window functions");
            return e;
        }
        auto e = std::make_unique<Expr>(ExprKind::Column);
        e->parts = multiPartName();
        if (isSymbol("("))
            unsupported("user-defined functions");
        return e;
    }

    // caseExpr := CASE [expr] (WHEN expr THEN expr)+ [ELSE expr] END
    ExprPtr caseExpr()
    {
        expectWord("case");
        auto e = std::make_unique<Expr>(ExprKind::Case);
        if (!isWord("when")) {
            e->hasOperand = true;
            e->args.push_back(expression());
        }
        if (!isWord("when"))
            fail();
        while (acceptWord("when")) {
            e->args.push_back(expression());
            expectWord("then");
            e->args.push_back(expression());
        }
        if (acceptWord("else")) {
            e->hasElse = true;
            e->args.push_back(expression());
        }
        expectWord("end");
        return e;
    }

    // castExpr := CAST '(' expr AS typeName ')'
    ExprPtr castExpr()
    {
        pos_ += 2;
        auto e = std::make_unique<Expr>(ExprKind::Cast);
        e->args.push_back(expression());
        expectWord("as");
        e->type = typeName();
        expectSymbol(")");
        return e;
    }

    // convertExpr := CONVERT '(' typeName ',' expr [',' literal] ')'
    ExprPtr convertExpr()
    {
        pos_ += 2;
        auto e = std::make_unique<Expr>(ExprKind::Cast);
        e->type = typeName();
        expectSymbol(",");
        e->args.push_back(expression());
        if (acceptSymbol(",")) {
            ExprPtr style = expression();
            if (style->kind != ExprKind::Literal)
                fail();
            e->args.push_back(std::move(style));
        }
        expectSymbol(")");
        return e;
    }

    std::string text_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

bool isGoLine(const std::string& line)
{
    std::size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return false;
    std::size_t b = line.find_last_not_of(" \t\r");
    return b - a + 1 == 2 && equalsIgnoreCase(line.substr(a, 2), "go");
}

}  // namespace

std::vector<StatementPtr> parseBatch(const std::string& batch)
{
    return Parser(batch).parseAll();
}

TypeName parseTypeName(const std::string& text)
{
    return Parser(text).typeNameOnly();
}

std::vector<std::string> splitScriptAtGo(const std::string& script)
{
    std::vector<std::string> batches;
    std::string current;
    std::size_t start = 0;
    while (start <= script.size()) {
        std::size_t end = script.find('\n', start);
        std::string line
            = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (isGoLine(line)) {
            batches.push_back(current);
            current.clear();
        } else {
            current += line;
            if (end != std::string::npos)
                current += '\n';
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos)
        batches.push_back(current);
    std::vector<std::string> nonEmpty;
    for (auto& b : batches)
        if (b.find_first_not_of(" \t\r\n") != std::string::npos)
            nonEmpty.push_back(std::move(b));
    return nonEmpty;
}

}  // namespace sqlengine
