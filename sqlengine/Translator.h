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
    Value value;       // a literal
    std::string name;  // "@v" or "@@rowcount"
};

struct SqlText {
    std::string sql;
    std::vector<ParamSlot> params;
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
    // Declared type of a batch variable; nullopt when it is not declared (yet).
    virtual std::optional<SqlType> variableType(const std::string& /*name*/)
    {
        return std::nullopt;
    }
};

std::string quoteIdentifier(const std::string& name);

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

    SqlText select(const Select& sel);
    SqlText scalar(const Expr& e);     // SELECT <e>
    SqlText condition(const Expr& e);  // SELECT CASE WHEN <e> THEN 1 ELSE 0 END
    SqlText insert(const Statement& s);
    SqlText update(const Statement& s);
    SqlText remove(const Statement& s);
    std::string createTable(const Statement& s);
    std::string createIndex(const Statement& s);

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
    std::string emitExpr(const Expr& e);
    std::string emitFunction(const Expr& e);
    std::string emitLiteral(const Value& v);
    std::string emitVariable(const std::string& name);
    std::string emitCompare(const Expr& e);
    std::string collated(const Expr& e);  // " COLLATE NOCASE" unless e is a column or no text
    bool mayBeText(const Expr& e);
    // expr converted to the type of the named column, as storing into it converts.
    std::string
    emitStored(const Expr& e, const std::string& column,
               const std::vector<std::pair<std::string, std::optional<SqlType>>>& columns);
    std::string args(const Expr& e, std::size_t from = 0);
    void requireArgs(const Expr& e, std::size_t min, std::size_t max);
    std::string schemaOf(const ObjectName& name);
    std::string qualified(const ObjectName& name);
    SqlText finish(std::string sql);

    NameResolver& resolver_;
    bool inlineLiterals_ = false;
    std::vector<ParamSlot> params_;
    std::map<std::string, int> variableIndex_;
    std::vector<std::vector<ScopeTable>> scopes_;  // innermost last
};

}  // namespace sqlengine
