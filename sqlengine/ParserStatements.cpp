// Statements: the dispatch on the first word, queries and changes, variables, options, calls.
#include "sqlengine/ParserRules.h"

#include <set>

namespace sqlengine {

// statement := statementBody, within the nesting limit
StatementPtr Parser::statement()
{
    // The guard also bounds statements nested inside blocks and conditions.
    DepthGuard guard(depth_);
    std::size_t first = pos_;
    StatementPtr s = statementBody();
    // The offset comes from the statement's first token; min keeps the index in range when the
    // cursor already stood at the end.
    s->offset = tokens_[std::min(first, tokens_.size() - 1)].offset;
    noteStatement(*s, first);
    return s;
}

// statementBody := select | insert | update | delete | declare | set | if | begin | use name |
// create | drop | backup | restore | alter | exec | commit [tran] | rollback [tran] | print
// expr
StatementPtr Parser::statementBody()
{
    const Token& t = peek();
    // A leading parenthesis can only open a parenthesized SELECT.
    if (t.kind == TokenKind::Symbol && t.text == "(")
        return selectStatement();
    // Any other non-word first token fails at once.
    if (t.kind != TokenKind::Word)
        fail();
    // The word is lower-cased once so each comparison below is exact.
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
    // sp_addtype without EXEC also reaches execStatement, where EXEC is optional.
    if (w == "exec" || w == "execute" || equalsIgnoreCase(t.text, "sp_addtype"))
        return execStatement();
    // COMMIT and ROLLBACK take an optional TRAN or TRANSACTION; nothing after it is consumed here.
    if (w == "commit" || w == "rollback") {
        ++pos_;
        if (!acceptWord("transaction"))
            acceptWord("tran");
        return std::make_unique<Statement>(w == "commit" ? StatementKind::Commit
                                                         : StatementKind::Rollback);
    }
    // PRINT keeps its expression in the statement's where field.
    if (w == "print") {
        ++pos_;
        auto s = std::make_unique<Statement>(StatementKind::Print);
        s->where = expression();
        return s;
    }
    if (w == "dbcc" || w == "goto")
        unsupported(toUpperWord(w));
    // GO separates batches; meeting it inside a batch is reported as a syntax error at GO.
    if (w == "go")
        throw sqlError(Err::Syntax, {"GO"});
    // Words not matched above are offered to controlStatement, and a null result falls through to
    // fail.
    if (auto flow = controlStatement(w))
        return flow;
    fail();
}

// True where no expression can follow: the end, ";", END, ELSE or the next statement.
bool Parser::endsStatement() const
{
    // execCall relies on this to know whether any arguments follow the procedure name.
    return peek().kind == TokenKind::End || isSymbol(";") || isWord("end") || isWord("else")
           || isStatementStart();
}

bool Parser::isStatementStart() const
{
    // This set also holds the flow words handled by controlStatement and the rejected dbcc and
    // goto, so any of them ends the statement before it.
    static const std::set<std::string> starts
        = {"select",   "insert",  "update",    "delete",   "declare", "set",     "if",
           "begin",    "use",     "create",    "drop",     "backup",  "restore", "alter",
           "exec",     "execute", "commit",    "rollback", "print",   "while",   "break",
           "continue", "return",  "raiserror", "throw",    "waitfor", "dbcc",    "goto"};
    // Only Word tokens count; a quoted name spelled like a keyword never starts a statement.
    return peek().kind == TokenKind::Word && starts.count(toLower(peek().text)) > 0;
}

// selectStatement := select
StatementPtr Parser::selectStatement()
{
    auto s = std::make_unique<Statement>(StatementKind::Select);
    // Lets the outermost SELECT core of this statement accept INTO.
    intoAllowed_ = true;
    s->select = select();
    return s;
}

// insert := INSERT [INTO] objectName ['(' name, ... ')'] (VALUES '(' expr|DEFAULT, ... ')', ...
// | DEFAULT VALUES | select)
StatementPtr Parser::insertStatement()
{
    expectWord("insert");
    auto s = std::make_unique<Statement>(StatementKind::Insert);
    acceptWord("into");
    s->target = objectName();
    // A parenthesis followed by SELECT is the source, not a column list: `INSERT t (SELECT a FROM
    // u)` has no columns.
    if (isSymbol("(") && !isWord("select", 1)) {
        ++pos_;
        do
            s->columns.push_back(name());
        while (acceptSymbol(","));
        expectSymbol(")");
    }
    if (isWord("output"))
        unsupported("OUTPUT clause");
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
StatementPtr Parser::updateStatement()
{
    expectWord("update");
    auto s = std::make_unique<Statement>(StatementKind::Update);
    if (isWord("top"))
        unsupported("UPDATE TOP");
    s->target = objectName();
    expectWord("set");
    do {
        Assignment a;
        // A variable target keeps its token text; a column keeps only the last part of its name,
        // so `t.c = 1` assigns c.
        if (peek().kind == TokenKind::Variable) {
            a.column = tokens_[pos_++].text;
            expectSymbol("=");
        } else {
            std::vector<std::string> parts = multiPartName();
            a.column = parts.back();
            expectSymbol("=");
        }
        // DEFAULT leaves the assignment's value null.
        if (isWord("default")) {
            ++pos_;
        } else {
            a.value = expression();
        }
        s->sets.push_back(std::move(a));
    } while (acceptSymbol(","));
    fromAndWhere(*s);
    return s;
}

// delete := DELETE [FROM] objectName [FROM fromList] [WHERE expr]
StatementPtr Parser::deleteStatement()
{
    expectWord("delete");
    auto s = std::make_unique<Statement>(StatementKind::Delete);
    if (isWord("top"))
        unsupported("DELETE TOP");
    // FROM before the target is optional, so `DELETE FROM t` and `DELETE t` mean the same; a
    // second FROM is handled by fromAndWhere.
    acceptWord("from");
    s->target = objectName();
    fromAndWhere(*s);
    return s;
}

// fromAndWhere := [FROM fromList] [WHERE expr]: what UPDATE and DELETE take after their target.
// A cursor's current row is not one, nor is an OUTPUT clause taken.
void Parser::fromAndWhere(Statement& s)
{
    if (isWord("output"))
        unsupported("OUTPUT clause");
    if (acceptWord("from"))
        s.from = fromList();
    if (!acceptWord("where"))
        return;
    // A WHERE that starts with CURRENT OF is rejected before any expression is parsed.
    if (isWord("current") && isWord("of", 1))
        unsupported("WHERE CURRENT OF");
    s.where = expression();
}

// declare := DECLARE @var [AS] typeName ['=' expr], ... | DECLARE @var [AS] TABLE tableElements
// (a table variable: the session's temporary table "#@var", gone when the batch ends)
StatementPtr Parser::declareStatement()
{
    expectWord("declare");
    auto s = std::make_unique<Statement>(StatementKind::Declare);
    do {
        if (peek().kind != TokenKind::Variable)
            fail();
        Declaration d;
        d.name = tokens_[pos_++].text;
        acceptWord("as");
        // TABLE is taken only for the first variable, and the result is a CreateTable for "#" plus
        // the variable name, so @t becomes "#@t"; it returns right after the table elements.
        if (s->declarations.empty() && acceptWord("table")) {
            auto table = std::make_unique<Statement>(StatementKind::CreateTable);
            table->target.name = "#" + d.name;
            tableElements(*table);
            return table;
        }
        if (isWord("cursor"))
            unsupported("cursor variables");
        d.type = typeName();
        // The initializer is optional; without one the declaration has no initial expression.
        if (acceptSymbol("="))
            d.initial = expression();
        s->declarations.push_back(std::move(d));
    } while (acceptSymbol(","));
    return s;
}

// set := SET @var '=' expr | SET option ON|OFF | SET DATEFORMAT word|string
StatementPtr Parser::setStatement()
{
    expectWord("set");
    // SET @v = expr keeps the variable's text in name and the value in where.
    if (peek().kind == TokenKind::Variable) {
        auto s = std::make_unique<Statement>(StatementKind::SetVariable);
        s->name = tokens_[pos_++].text;
        if (!acceptSymbol("=")) {
            // When `=` is missing, a following arithmetic symbol is reported as compound
            // assignment; anything else fails.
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
    // The option name is lower-cased so the lookups in setOptionValue match in any case.
    s->name = toLower(tokens_[pos_++].text);
    // IDENTITY_INSERT names a table before ON or OFF; the table goes to target and the switch to
    // newName.
    if (s->name == "identity_insert")
        s->target = objectName();
    s->newName = setOptionValue(s->name);
    return s;
}

// The value of SET option: ON|OFF for switches, a number for sizes and times, a name or a
// text for the date format and the language, the level of TRANSACTION ISOLATION LEVEL.
std::string Parser::setOptionValue(const std::string& option)
{
    static const std::set<std::string> onOff = {"nocount",
                                                "ansi_nulls",
                                                "quoted_identifier",
                                                "ansi_padding",
                                                "ansi_warnings",
                                                "arithabort",
                                                "concat_null_yields_null",
                                                "xact_abort",
                                                "implicit_transactions",
                                                "ansi_null_dflt_on",
                                                "ansi_null_dflt_off",
                                                "numeric_roundabort",
                                                "fmtonly",
                                                "no_browsetable",
                                                "identity_insert",
                                                "ansi_defaults",
                                                "cursor_close_on_commit",
                                                "arithignore",
                                                "statistics_io",
                                                "statistics_time",
                                                "forceplan",
                                                "remote_proc_transactions"};
    static const std::set<std::string> numbers = {"textsize", "datefirst", "lock_timeout",
                                                  "deadlock_priority", "query_governor_cost_limit"};
    // Switches return lower-case "on" or "off" whatever the spelling in the text.
    if (onOff.count(option)) {
        if (acceptWord("on"))
            return "on";
        if (acceptWord("off"))
            return "off";
        fail();
    }
    if (numbers.count(option)) {
        // A leading minus is prefixed to the token text, so `SET LOCK_TIMEOUT -1` yields "-1";
        // DEADLOCK_PRIORITY also accepts a word such as LOW.
        bool negative = acceptSymbol("-");
        if (peek().kind == TokenKind::Number
            || (option == "deadlock_priority" && peek().kind == TokenKind::Word))
            return (negative ? "-" : "") + tokens_[pos_++].text;
        fail();
    }
    // The date format or language is the content of a string literal, or the text of a bare or
    // quoted name.
    if (option == "dateformat" || option == "language") {
        if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
            return stringValue();
        if (peek().kind == TokenKind::Word || peek().kind == TokenKind::QuotedName)
            return tokens_[pos_++].text;
        fail();
    }
    if (option == "transaction")
        return isolationLevel();
    // unsupported is noreturn, so no value is needed after it.
    unsupported("SET " + option);
}

// isolationLevel := ISOLATION LEVEL (READ (UNCOMMITTED|COMMITTED) | REPEATABLE READ |
// SNAPSHOT | SERIALIZABLE)
std::string Parser::isolationLevel()
{
    expectWord("isolation");
    expectWord("level");
    // Each level is returned in lower case with single spaces, e.g. `READ COMMITTED` gives "read
    // committed".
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

// A name standing alone as a procedure's argument is its text.
bool Parser::isBareArgument() const
{
    const Token& t = peek();
    // NULL is excluded so a NULL argument is still parsed as an expression.
    bool name
        = t.kind == TokenKind::QuotedName
          || (t.kind == TokenKind::Word && !isReserved(t) && !equalsIgnoreCase(t.text, "null"));
    // A name followed by "." or "(" is part of a multi-part name or a call, not a bare argument.
    if (!name || isSymbol(".", 1) || isSymbol("(", 1))
        return false;
    const Token& next = peek(1);
    // The name is bare only when the next token ends the argument: the end, a comma, a semicolon,
    // OUTPUT or OUT, or a reserved word.
    return next.kind == TokenKind::End
           || (next.kind == TokenKind::Symbol && (next.text == "," || next.text == ";"))
           || (next.kind == TokenKind::Word
               && (equalsIgnoreCase(next.text, "output") || equalsIgnoreCase(next.text, "out")
                   || isReserved(next)));
}

// exec := EXEC[UTE] ([@var =] objectName [arg {, arg}] | '(' expr ')')
// arg := [@name =] (expr | DEFAULT) [OUTPUT | OUT]
StatementPtr Parser::execCall()
{
    auto s = std::make_unique<Statement>(StatementKind::Exec);
    // `EXEC (expr)` keeps the single expression and takes no arguments.
    if (acceptSymbol("(")) {
        s->exprs.push_back(expression());
        expectSymbol(")");
        return s;
    }
    // `@rc = proc` keeps the variable that receives the return value in oldName.
    if (peek().kind == TokenKind::Variable && isSymbol("=", 1)) {
        s->oldName = tokens_[pos_].text;
        pos_ += 2;
    }
    // name holds the last part of the procedure's name and target the whole object name.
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
        // A bare name becomes a literal of its own text, so `sp_help T` passes "T"; DEFAULT leaves
        // the value null.
        if (isBareArgument())
            a.value = literal(tokens_[pos_++].text);  // sp_help T, @type = "'TABLE'"
        else if (!acceptWord("default"))
            a.value = expression();
        // OUTPUT and OUT mark the argument the same way.
        a.output = acceptWord("output") || acceptWord("out");
        s->execArgs.push_back(std::move(a));
    } while (acceptSymbol(","));
    return s;
}

// exec := [EXEC[UTE]] sp_addtype name ',' 'baseType' [',' 'NULL'|'NOT NULL'|'NONULL']
StatementPtr Parser::execStatement()
{
    if (!acceptWord("exec"))
        acceptWord("execute");
    // Anything other than sp_addtype, or dbo with sp_addtype two tokens later, is an ordinary
    // procedure call.
    if (!isWord("sp_addtype") && !(isWord("dbo") && isWord("sp_addtype", 2)))
        return execCall();
    std::vector<std::string> proc = multiPartName();
    auto s = std::make_unique<Statement>(StatementKind::CreateType);
    // Each sp_addtype argument is either a string literal's value or a name.
    auto arg = [&]() -> std::string {
        if (peek().kind == TokenKind::String || peek().kind == TokenKind::NString)
            return stringValue();
        return name();
    };
    s->name = arg();
    expectSymbol(",");
    std::string base = arg();
    // The base type text is parsed by a fresh parser over that text alone, e.g. 'varchar(20)', and
    // must use all of it; leftover tokens fail in the sub-parser.
    Parser sub(base);
    s->type = sub.typeName();
    if (sub.peek().kind != TokenKind::End)
        sub.fail();
    // Nullability is optional and compared lower-case: 'NULL' gives true, 'NOT NULL' and 'NONULL'
    // give false, any other text fails; without it nullable keeps the Statement's own default.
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

}  // namespace sqlengine
