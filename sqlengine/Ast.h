#pragma once
// Syntax tree of the T-SQL the engine understands.
#include "sqlengine/Engine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sqlengine {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// A type as written: base name, optional length/precision and scale.
struct TypeName {
    std::string name;  // as written, e.g. "varchar", "T_KEYID"
    int length = -1;   // -1 when not given; -2 for "max"
    int scale = -1;
};

enum class ExprKind {
    Literal,   // value
    Column,    // parts (last is the column)
    Variable,  // name "@x"
    SysVariable,
    Unary,     // op, args[0]
    Binary,    // op, args[0], args[1]
    Function,  // name, args, star (count(*)), distinct
    Case,      // args: [operand?] when/then pairs, [else]; hasOperand, hasElse
    Cast,      // args[0], type
    Subquery,  // select
    Exists,    // select
    InList,    // args[0] in (args[1..]); negated
    InSelect,  // args[0] in (select); negated
    Like,      // args[0] like args[1]; negated
    Between,   // args[0] between args[1] and args[2]; negated
    IsNull,    // args[0] is [not] null; negated
};

// A condition that holds or not (EXISTS, IN, LIKE, BETWEEN, IS NULL): an int, never text.
inline bool isPredicate(ExprKind k)
{
    return k == ExprKind::Exists || k == ExprKind::InList || k == ExprKind::InSelect
           || k == ExprKind::Like || k == ExprKind::Between || k == ExprKind::IsNull;
}

struct Expr {
    ExprKind kind;
    Value value;
    std::vector<std::string> parts;
    std::string name;  // variable, function or operator
    std::vector<ExprPtr> args;
    std::unique_ptr<Select> select;
    TypeName type;
    bool star = false;
    bool distinct = false;
    bool negated = false;
    bool hasOperand = false;
    bool hasElse = false;
    int height = 1;  // of the operator chain below, to bound recursion on long "a+b+c+..."
    explicit Expr(ExprKind k) : kind(k) {}
};

// db..table, db.schema.table, schema.table or table.
struct ObjectName {
    std::string database;  // empty: the current database
    std::string name;
    std::string owner;  // the schema part as written ("dbo", "INFORMATION_SCHEMA", "sys"), or empty
    std::string written() const { return database.empty() ? name : database + ".." + name; }
};

struct TableRef {
    enum class Join { First, Inner, Left, Right, Full, Cross };
    Join join = Join::First;
    std::optional<ObjectName> table;  // a named table, or
    std::unique_ptr<Select> derived;  // a derived table
    std::string alias;
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;               // null for "*" / "A.*"
    std::string starQualifier;  // "A" for A.*
    std::string alias;
    std::string assignTo;  // "@v" for select @v = expr
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top;
    bool topPercent = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    std::optional<ObjectName> into;  // SELECT ... INTO T (a statement's first select only)
    ExprPtr offset;                  // ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY]
    ExprPtr fetch;
    // "union [all]" chain
    std::unique_ptr<Select> unionNext;
    bool unionAll = false;
};

struct ColumnDef {
    std::string name;
    TypeName type;
    std::optional<bool> nullable;
    ExprPtr defaultValue;
    bool primaryKey = false;
    bool unique = false;
    std::string constraintName;
    bool identity = false;
    std::int64_t identitySeed = 1;
    std::int64_t identityIncrement = 1;
};

struct Statement;
struct TranslationMemo;
using StatementPtr = std::unique_ptr<Statement>;

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    Declare,
    SetVariable,
    SetOption,
    If,
    Block,
    Use,
    CreateDatabase,
    CreateTable,
    CreateIndex,
    CreateType,
    DropTable,
    DropIndex,
    DropDatabase,
    Backup,
    RestoreFileList,
    RestoreDatabase,
    AlterDatabaseFile,
    AlterLogin,
    BeginTransaction,
    Commit,
    Rollback,
    Print,
    CreateProcedure,  // name, params, body, text; replace: ALTER
    DropProcedure,    // names
    CreateView,       // target, select, text; replace: ALTER
    DropView,         // names
    Exec,             // name (empty: dynamic SQL in exprs[0]), execArgs, oldName (@return target)
    Return,           // where: the value, if any
    While,            // where, body[0]
    Break,
    Continue,
    TryCatch,   // body[0] the try block, body[1] the catch block
    Raiserror,  // exprs: message, severity, state, arguments...; replace: WITH SETERROR
    Throw,      // exprs: number, message, state; none: rethrow
    WaitFor,    // where: the delay
};

struct ProcedureParam {
    std::string name;  // "@p"
    TypeName type;
    ExprPtr defaultValue;
    bool output = false;
};

struct ExecArg {
    std::string name;  // "@p", or empty for a positional argument
    ExprPtr value;     // null: DEFAULT
    bool output = false;
};

struct Declaration {
    std::string name;
    TypeName type;
    ExprPtr initial;
};

struct Assignment {
    std::string column;  // or "@var"
    ExprPtr value;       // null: DEFAULT
};

struct Statement {
    StatementKind kind;
    explicit Statement(StatementKind k) : kind(k) {}

    std::unique_ptr<Select> select;  // Select; Insert ... select
    ObjectName target;               // Insert/Update/Delete/CreateTable/CreateIndex table/DropTable
    std::string targetAlias;         // update A set ... (A is an alias in FROM)
    std::vector<std::string> columns;        // Insert column list; index columns; PK columns
    std::vector<bool> descending;            // index column order
    std::vector<std::vector<ExprPtr>> rows;  // Insert values rows
    bool defaultValues = false;
    std::vector<Assignment> sets;  // Update
    std::vector<TableRef> from;    // Update/Delete FROM
    ExprPtr where;                 // Update/Delete; If condition; SetVariable value; Print
    std::vector<Declaration> declarations;
    std::string name;                // variable, database, index, type, login
    std::vector<std::string> names;  // DropDatabase / DropTable
    TypeName type;                   // CreateType base
    std::optional<bool> nullable;    // CreateType
    bool unique = false;             // CreateIndex
    std::vector<ColumnDef> columnDefs;
    std::string primaryKeyName;
    std::vector<std::string> primaryKey;
    std::vector<std::pair<std::string, std::vector<std::string>>> uniqueKeys;  // name, columns
    std::string file;                                                          // Backup/Restore
    std::vector<std::pair<std::string, std::string>> moves;
    bool replace = false;
    std::string oldName, newName;        // AlterDatabaseFile; AlterLogin password; SetOption value
    std::vector<StatementPtr> body;      // Block; If then (body[0]) / else (body[1])
    std::vector<ProcedureParam> params;  // CreateProcedure
    std::vector<ExecArg> execArgs;       // Exec
    std::vector<ExprPtr> exprs;          // Raiserror, Throw, dynamic Exec
    std::string text;                    // CreateProcedure/CreateView: the statement as written
    bool hasElse = false;
    std::size_t offset = 0;  // where the statement starts in the batch
    // The translation of its last run, kept by the session that ran it (TranslationMemo.h).
    mutable std::shared_ptr<TranslationMemo> memo;
};

}  // namespace sqlengine
