// Definitions: procedures and views, CREATE/DROP/ALTER, column and type definitions, BACKUP
// and RESTORE.
#include "sqlengine/ParserRules.h"

#include <set>

namespace sqlengine {

// Peeks at the current token and the one after it without moving pos_, and is true only for CREATE
// or ALTER followed by PROCEDURE, PROC or VIEW.
bool Parser::startsModule() const
{
    if (!isWord("create") && !isWord("alter"))
        return false;
    return isWord("procedure", 1) || isWord("proc", 1) || isWord("view", 1);
}

// A module statement once CREATE or ALTER is read; nullptr when none follows.
StatementPtr Parser::moduleStatement(bool alter, std::size_t start)
{
    // Each test uses acceptWord, so when none of the words matches nothing is consumed and the
    // caller can still try its other forms on the same token.
    if (acceptWord("procedure") || acceptWord("proc"))
        return procedureStatement(alter, start);
    if (acceptWord("view"))
        return viewStatement(alter, start);
    return nullptr;
}

// procedure := (CREATE|ALTER) PROC[EDURE] objectName [param {, param}] [WITH word {, word}]
// AS statement*    (CREATE/ALTER read; the procedure runs to the end of the batch)
StatementPtr Parser::procedureStatement(bool alter, std::size_t start)
{
    // ALTER builds the same CreateProcedure node as CREATE and only sets replace, so the two forms
    // differ by that one flag.
    auto s = std::make_unique<Statement>(StatementKind::CreateProcedure);
    s->replace = alter;
    s->target = objectName();
    // A ';' right after the name would start a numbered procedure, which is rejected here.
    if (acceptSymbol(";"))
        unsupported("numbered procedures");
    // The parameter list may be bare or wrapped in parentheses, and the flag makes sure only an
    // opened parenthesis has to be closed.
    bool parenthesized = acceptSymbol("(");
    // Parameters are read only while the next token is a variable, and the loop stops at the first
    // parameter not followed by a comma; so "@a int @b int" stops after @a, and expectWord("as")
    // then fails on @b.
    while (peek().kind == TokenKind::Variable) {
        ProcedureParam p;
        p.name = tokens_[pos_++].text;
        // The AS between a parameter's name and its type is optional.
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
    // Each procedure option after WITH is read as a single name and dropped, so none of them
    // reaches the statement.
    if (acceptWord("with")) {
        do
            name();
        while (acceptSymbol(","));
    }
    expectWord("as");
    // The body has no terminator: statements are read up to the End token, with stray semicolons
    // skipped, so a procedure always takes the rest of the batch.
    while (true) {
        while (isSymbol(";"))
            ++pos_;
        if (peek().kind == TokenKind::End)
            break;
        s->body.push_back(statement());
    }
    // The stored text runs from the CREATE or ALTER keyword's offset to the end of the batch text.
    s->text = text_.substr(start);
    // sites_ is only set when the parse records its sites; keepsText marks that this tree holds
    // batch text as well as the recorded literals.
    if (sites_)
        sites_->keepsText = true;
    return s;
}

// view := (CREATE|ALTER) VIEW objectName ['(' name {, name} ')'] AS select
StatementPtr Parser::viewStatement(bool alter, std::size_t start)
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
    // Options between the column list and AS are rejected.
    if (acceptWord("with"))
        unsupported("view options");
    expectWord("as");
    s->select = select();
    if (acceptWord("with"))
        unsupported("WITH CHECK OPTION");
    // A view must be the last statement of the batch: after optional semicolons, any token but End
    // is a syntax error.
    while (isSymbol(";"))
        ++pos_;
    if (peek().kind != TokenKind::End)
        fail();
    s->text = text_.substr(start);
    if (sites_)
        sites_->keepsText = true;
    return s;
}

// create := CREATE DATABASE name | CREATE TABLE createTable | CREATE TYPE name FROM typeName
// [[NOT] NULL] | CREATE [UNIQUE] [[NON]CLUSTERED] INDEX createIndex
StatementPtr Parser::createStatement()
{
    // The offset is taken before CREATE is consumed, so a module's stored text begins with CREATE
    // itself.
    std::size_t start = peek().offset;
    expectWord("create");
    // Procedures and views are tried first; when moduleStatement returns nullptr it has consumed
    // nothing, so the forms below still see the same token.
    if (auto module = moduleStatement(false, start))
        return module;
    if (acceptWord("database")) {
        auto s = std::make_unique<Statement>(StatementKind::CreateDatabase);
        s->name = name();
        // Only the bare-name form is accepted: any of these option words after the name is
        // rejected, and any other token is left for the caller.
        if (isWord("on") || isWord("collate") || isWord("with") || isWord("log"))
            unsupported("CREATE DATABASE options");
        return s;
    }
    if (acceptWord("table"))
        return createTable();
    if (acceptWord("type")) {
        auto s = std::make_unique<Statement>(StatementKind::CreateType);
        // Only the last part of the object name becomes the type's name.
        s->name = objectName().name;
        expectWord("from");
        s->type = typeName();
        // When neither NULL nor NOT NULL follows, nullable keeps the value the Statement was built
        // with.
        if (acceptWord("not")) {
            expectWord("null");
            s->nullable = false;
        } else if (acceptWord("null")) {
            s->nullable = true;
        }
        return s;
    }
    // UNIQUE and CLUSTERED/NONCLUSTERED are consumed before INDEX is checked; the clustering word
    // is dropped and only uniqueness is passed on to createIndex.
    bool unique = acceptWord("unique");
    if (!acceptWord("clustered"))
        acceptWord("nonclustered");
    if (acceptWord("index"))
        return createIndex(unique);
    // Reached also after UNIQUE or CLUSTERED was consumed without INDEX, in which case the current
    // token is whatever follows them.
    if (isWord("trigger") || isWord("function") || isWord("login") || isWord("user")
        || isWord("rule") || isWord("default"))
        unsupported("CREATE " + toLower(peek().text));
    fail();
}

// createIndex := name ON objectName '(' name [ASC|DESC], ... ')' [WITH options] [ON filegroup]
StatementPtr Parser::createIndex(bool unique)
{
    auto s = std::make_unique<Statement>(StatementKind::CreateIndex);
    s->unique = unique;
    s->name = name();
    expectWord("on");
    s->target = objectName();
    expectSymbol("(");
    // Each column pushes exactly one entry onto descending, so the two vectors stay the same
    // length and line up by position; ASC or no word gives false.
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
    // Index options and a filegroup are parsed so that the syntax is accepted, then dropped.
    skipWithOptions();
    if (acceptWord("on"))
        name();  // filegroup
    return s;
}

// createTable := objectName '(' (columnDef | tableConstraint), ... ')' [ON name] [TEXTIMAGE_ON
// name]
StatementPtr Parser::createTable()
{
    auto s = std::make_unique<Statement>(StatementKind::CreateTable);
    s->target = objectName();
    tableElements(*s);
    // ON and TEXTIMAGE_ON filegroups are read and dropped.
    if (acceptWord("on"))
        name();
    if (acceptWord("textimage_on"))
        name();
    return s;
}

// tableElements := '(' (columnDef | tableConstraint), ... ')'
void Parser::tableElements(Statement& s)
{
    expectSymbol("(");
    do {
        // An element that starts with one of these words is a table constraint, and anything else
        // is read as a column; a DEFAULT after CONSTRAINT name still reaches tableConstraint,
        // which rejects it.
        if (isWord("constraint") || isWord("primary") || isWord("unique") || isWord("foreign")
            || isWord("check"))
            tableConstraint(s);
        else
            s.columnDefs.push_back(columnDef(s));
    } while (acceptSymbol(","));
    expectSymbol(")");
}

// keyColumns := [[NON]CLUSTERED] '(' name [ASC|DESC], ... ')' [withOptions] [ON name]
std::vector<std::string> Parser::keyColumns()
{
    // The clustering word is optional and dropped; the || only stops a second attempt once the
    // first matches.
    acceptWord("clustered") || acceptWord("nonclustered");
    expectSymbol("(");
    std::vector<std::string> cols;
    do {
        cols.push_back(name());
        // The sort direction is accepted but, unlike in createIndex, not recorded.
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
void Parser::tableConstraint(Statement& s)
{
    std::string cname;
    if (acceptWord("constraint"))
        cname = name();
    if (acceptWord("primary")) {
        expectWord("key");
        // A second primary key in one table, whether it was declared on a column or as a table
        // constraint, is a syntax error.
        if (!s.primaryKey.empty())
            fail();
        // An unnamed constraint is stored with an empty name.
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
ColumnDef Parser::columnDef(Statement& s)
{
    // The statement is passed in because column-level PRIMARY KEY and UNIQUE are recorded on the
    // table's key lists, not on the column.
    ColumnDef c;
    c.name = name();
    if (isWord("as"))
        unsupported("computed columns");
    c.type = typeName();
    // Clauses may come in any order and number; each pass reads an optional CONSTRAINT name and
    // then one clause, so a later NULL or NOT NULL overrides an earlier one.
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
            // A column-level key covers just this column: "id int PRIMARY KEY" gives primaryKey
            // {"id"}.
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
            // A CONSTRAINT name with no recognised clause after it is a syntax error; otherwise
            // the loop stops at the first token that starts no clause and leaves it for
            // tableElements.
            if (!cname.empty())
                fail();
            break;
        }
    }
    return c;
}

// identitySpec := IDENTITY ['(' seed ',' increment ')'] (IDENTITY already read)
void Parser::identitySpec(ColumnDef& c)
{
    c.identity = true;
    // Without parentheses only the flag is set, and seed and increment keep the values ColumnDef
    // starts with.
    if (!acceptSymbol("("))
        return;
    c.identitySeed = signedInteger();
    expectSymbol(",");
    c.identityIncrement = signedInteger();
    expectSymbol(")");
    // A zero increment is rejected; a negative one is allowed, since both values go through
    // signedInteger.
    if (c.identityIncrement == 0)
        fail();
}

// typeName := multiPartName ['(' MAX | int [',' int] ')'] | DOUBLE PRECISION
TypeName Parser::typeName()
{
    TypeName t;
    // For a qualified type such as a schema-prefixed name, only the last part is kept.
    std::vector<std::string> parts = multiPartName();
    t.name = parts.back();
    // DOUBLE PRECISION maps to float; "double" without PRECISION keeps its own name.
    if (equalsIgnoreCase(t.name, "double") && acceptWord("precision"))
        t.name = "float";
    if (acceptSymbol("(")) {
        if (acceptWord("max")) {
            // -2 marks MAX in length; otherwise "decimal(10,2)" gives length 10 and scale 2, while
            // "nvarchar(50)" gives length 50 and leaves scale untouched.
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

// drop := DROP DATABASE name, ... | DROP TABLE objectName, ... | DROP INDEX table.index | DROP
// INDEX index ON objectName
StatementPtr Parser::dropStatement()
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
            // names holds only the bare table names; a database-qualified name is also stored
            // whole in target, and when there are several, the last one wins.
            s->names.push_back(n.name);
            if (!n.database.empty())
                s->target = n;
        } while (acceptSymbol(","));
        // "DROP TABLE db.dbo.t" alone is accepted, but a list of several tables where any one is
        // database-qualified is rejected, since a single target can't serve them all.
        if (s->names.size() > 1 && !s->target.database.empty())
            unsupported("DROP TABLE of several qualified tables");
        return s;
    }
    if (acceptWord("index")) {
        auto s = std::make_unique<Statement>(StatementKind::DropIndex);
        // With ON, the multi-part name is the index and the table follows. Without ON, the last
        // part is the index and the one before it the table: "DROP INDEX dbo.t.ix" gives index ix
        // on table t, and the schema part is dropped.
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
        // The token just consumed tells VIEW apart from PROC and PROCEDURE.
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

// diskFile := DISK '=' stringValue
std::string Parser::diskFile()
{
    expectWord("disk");
    expectSymbol("=");
    return stringValue();
}

// backup := BACKUP DATABASE name TO diskFile [withOptions]
StatementPtr Parser::backupStatement()
{
    expectWord("backup");
    // BACKUP LOG gets its own message; any other word after BACKUP is a plain syntax error.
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
StatementPtr Parser::restoreStatement()
{
    expectWord("restore");
    if (acceptWord("filelistonly")) {
        auto s = std::make_unique<Statement>(StatementKind::RestoreFileList);
        expectWord("from");
        s->file = diskFile();
        // FILELISTONLY options are parsed and dropped.
        skipWithOptions();
        return s;
    }
    if (!acceptWord("database")) {
        if (isWord("headeronly") || isWord("verifyonly") || isWord("log") || isWord("labelonly"))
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
                // Each MOVE is stored as a pair of the logical name and the string after TO, in
                // the order written.
                s->moves.emplace_back(logical, stringValue());
            } else if (acceptWord("replace")) {
                s->replace = true;
            } else if (acceptWord("recovery") || acceptWord("stats")) {
                // An optional "= value" after RECOVERY or STATS is parsed as a primary and
                // dropped.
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

// alter := ALTER DATABASE name MODIFY FILE '(' NAME '=' x ',' NEWNAME '=' y ')' | ALTER LOGIN
// name WITH PASSWORD '=' stringValue
StatementPtr Parser::alterStatement()
{
    // As in createStatement, the offset comes before ALTER so that a module's stored text starts
    // with ALTER.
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
            // Option keys are compared in lower case, and a value may be a string literal or a
            // name.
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
        // Both NAME and NEWNAME must be given; if a key repeats, its last value wins.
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
        // The new password is stored in newName.
        s->newName = stringValue();
        if (isWord("old_password"))
            unsupported("OLD_PASSWORD");
        return s;
    }
    if (isWord("table"))
        unsupported("ALTER TABLE");
    fail();
}

}  // namespace sqlengine
