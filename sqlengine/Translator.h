#pragma once
// Turns parsed T-SQL into SQLite SQL. Literals and variables become numbered parameters, so
// statements that differ only in their values share one prepared statement.
#include "sqlengine/Ast.h"
#include "sqlengine/SqlTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sqlengine {

struct ParamSlot {
    bool isVariable = false;
    Value value;                   // a literal
    std::string name;              // "@v" or "@@rowcount"
    const Expr* source = nullptr;  // the literal expression the value came from
};

// The identity column of a table and where its values stand.
struct IdentitySpec {
    std::string column;
    std::int64_t seed = 1;
    std::int64_t increment = 1;
    std::optional<std::int64_t> last;  // the last value given; none before the first row
    bool insertOn = false;             // SET IDENTITY_INSERT ON for this table
    std::int64_t next() const { return last ? *last + increment : seed; }
};

// What an insert does with the identity column: the values it generates from first on, or the
// explicit values it was given.
struct IdentityUse {
    std::string column;
    bool generated = false;
    std::int64_t first = 0;
    std::int64_t increment = 1;
};

struct SqlText {
    std::string sql;
    std::vector<ParamSlot> params;
    std::optional<IdentityUse> identity;  // an insert into a table with an identity column
};

// What the translator asks of the session: where databases live and which types exist.
class NameResolver {
public:
    virtual ~NameResolver() = default;
    // SQLite schema name for a database ("" = current); attaches on demand; SqlError when absent.
    virtual std::string schemaFor(const std::string& database) = 0;
    virtual std::optional<SqlType> userType(const std::string& schema, const std::string& name) = 0;
    virtual std::string currentDatabase() const = 0;
    // Columns of a table in declaration order with their types (empty when unknown).
    virtual std::vector<std::pair<std::string, std::optional<SqlType>>>
    columnsOf(const std::string& schema, const std::string& table) = 0;
    // The identity column of a table, if it has one.
    virtual std::optional<IdentitySpec> identityOf(const std::string& /*schema*/,
                                                   const std::string& /*table*/)
    {
        return std::nullopt;
    }
    // SET DATEFIRST: the first day of the week (1 Monday ... 7 Sunday).
    virtual int dateFirst() { return 7; }
    // A function the session or the server answers (SERVERPROPERTY, IDENT_CURRENT, USER_NAME,
    // DB_ID, ...) for constant arguments; nullopt when it is not one of them.
    virtual std::optional<Value> sessionFunction(const std::string& /*name*/,
                                                 const std::vector<Value>& /*args*/)
    {
        return std::nullopt;
    }
    // Declared type of a batch variable; nullopt when it is not declared (yet).
    virtual std::optional<SqlType> variableType(const std::string& /*name*/)
    {
        return std::nullopt;
    }
};

std::string quoteIdentifier(const std::string& name);

// The type SQL Server gives a literal of this value.
std::optional<SqlType> literalType(const Value& v);

// "#name" tables live in the connection's own SQLite temp schema: one session sees them, and
// they go with it.
bool isTempTable(const std::string& name);
inline constexpr const char* kTempSchema = "temp";
std::string quoteLiteral(const std::string& text);

// Index names are per table in T-SQL but per schema in SQLite.
std::string storedIndexName(const std::string& table, const std::string& index);

class Translator {
public:
    explicit Translator(NameResolver& resolver) : resolver_(resolver) {}

    // A literal whose value shaped the translation beyond a parameter (ORDER BY 2, a date
    // part, a result column's type): a translation kept for reuse holds only while it matches.
    enum class PinKind { Value, Type };
    struct LiteralPin {
        const Expr* expr;
        PinKind kind;
        Value value;
        std::optional<SqlType> type;
    };
    const std::vector<LiteralPin>& pins() const { return pins_; }

    SqlText select(const Select& sel);
    SqlText scalar(const Expr& e);     // SELECT <e>
    SqlText condition(const Expr& e);  // SELECT CASE WHEN <e> THEN 1 ELSE 0 END
    SqlText insert(const Statement& s);
    SqlText update(const Statement& s);
    SqlText remove(const Statement& s);
    std::string createTable(const Statement& s);
    std::string createIndex(const Statement& s);
    // CREATE VIEW in the given SQLite schema, literals written out (a view keeps no parameters).
    std::string createView(const Statement& s, const std::string& schema);

    SqlType resolveType(const TypeName& t, LengthContext context, const std::string& schema);
    // The type of each column the query returns, where known (TranslatorResultTypes.cpp); empty
    // when the select list holds a star.
    std::vector<std::optional<SqlType>> resultTypes(const Select& sel);

private:
    // A table a column name may refer to at the point being translated.
    struct ScopeTable {
        std::string name;  // alias, or the table's own name
        ObjectName table;
        bool derived = false;  // columns unknown
    };
    // Makes a FROM list (and an update/delete target) visible for the time of one translation step.
    class ScopeGuard {
    public:
        ScopeGuard(Translator& t, const std::vector<TableRef>& refs,
                   const ObjectName* target = nullptr);
        ~ScopeGuard() { t_.scopes_.pop_back(); }
        ScopeGuard(const ScopeGuard&) = delete;
        ScopeGuard& operator=(const ScopeGuard&) = delete;

    private:
        Translator& t_;
    };

    // Static types, as far as the translator can tell (TranslatorTypes.cpp).
    std::optional<SqlType> typeOf(const Expr& e);
    std::optional<SqlType> columnType(const Expr& e);
    std::optional<SqlType> dateTypeOf(const Expr& e);
    std::optional<SqlType> resultType(const Expr& e);
    std::optional<SqlType> binaryResultType(const Expr& e);
    std::optional<SqlType> caseResultType(const Expr& e);
    std::optional<SqlType> functionResultType(const Expr& e);
    bool isTextOperand(const Expr& e);
    // One side of a comparison; text against a date converts as cast does, so both compare as
    // dates.
    std::string emitOperand(const Expr& e, const Expr& other);

    std::string emitSelect(const Select& sel);
    std::string emitSelectCore(const Select& sel);
    std::string emitFrom(const std::vector<TableRef>& refs, std::size_t skip = SIZE_MAX);
    std::string emitTableRef(const TableRef& ref);
    std::string emitTable(const ObjectName& name, const std::string& alias);
    // INFORMATION_SCHEMA and sys views over the catalog (TranslatorCatalogViews.cpp).
    std::optional<std::string> catalogView(const ObjectName& name);
    // Expressions by kind (TranslatorExpressions.cpp).
    std::string emitExpr(const Expr& e);
    std::string emitColumn(const Expr& e);
    std::string emitSysVariable(const Expr& e);
    std::string emitUnary(const Expr& e);
    std::string emitBinary(const Expr& e);
    std::string emitAddChain(const Expr& e);
    std::string emitCase(const Expr& e);
    std::string emitCast(const Expr& e);
    std::string emitInList(const Expr& e);
    std::string emitBetween(const Expr& e);
    // Built-in functions by family (TranslatorFunctions.cpp); nullopt when not of the family.
    std::string emitFunction(const Expr& e);
    std::optional<std::string> emitAggregate(const Expr& e);
    std::optional<std::string> emitMappedFunction(const Expr& e);
    std::optional<std::string> emitRewrittenFunction(const Expr& e);
    std::optional<std::string> emitDateFunction(const Expr& e);
    std::optional<std::string> emitCatalogFunction(const Expr& e);
    std::optional<std::string> emitSessionFunction(const Expr& e);
    std::string emitLiteral(const Value& v);
    std::string emitVariable(const std::string& name);
    std::string emitCompare(const Expr& e);
    std::string collated(const Expr& e);  // " COLLATE NOCASE" unless e is a column or no text
    bool mayBeText(const Expr& e);
    // expr converted to the type of the named column, as storing into it converts.
    std::string
    emitStored(const Expr& e, const std::string& column,
               const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns);
    std::string
    storedAs(const std::string& value, const std::string& column,
             const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns);
    // INSERT ... SELECT, each value converted as storing into its column converts.
    std::string
    insertSelect(const Statement& s, const std::string& head,
                 const std::vector<std::string>& targets,
                 const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns,
                 const std::optional<IdentityUse>& identity);
    std::string args(const Expr& e, std::size_t from = 0);
    void requireArgs(const Expr& e, std::size_t min, std::size_t max);
    std::string schemaOf(const ObjectName& name);
    std::string qualified(const ObjectName& name);
    SqlText finish(std::string sql);

    void pin(const Expr& e, PinKind kind);

    NameResolver& resolver_;
    std::vector<LiteralPin> pins_;
    const Expr* literalSource_ = nullptr;  // the literal emitLiteral is writing, if any
    bool inlineLiterals_ = false;
    std::string localSchema_;  // tables of this schema are named unqualified (inside a view)
    std::vector<ParamSlot> params_;
    std::map<std::string, int> variableIndex_;
    std::vector<std::vector<ScopeTable>> scopes_;  // innermost last
};

}  // namespace sqlengine
