// SQLite functions the catalog views read column types and key names with:
// tsql_type_fact(declared type, fact) and tsql_key_name(table definition, index name).
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/FunctionSupport.h"
#include "sqlengine/SqlTypes.h"

#include <sqlite3.h>

namespace sqlengine {

namespace {

// One figure of a declared column type, as INFORMATION_SCHEMA.COLUMNS and sys.columns give it;
// NULL where SQL Server gives none.
Value typeFact(const SqlType& type, const std::string& fact)
{
    ColumnInfo c = columnOfType("", type);
    bool text = type.isText();
    bool wide = c.type == ServerType::NVarChar || c.type == ServerType::NChar
                || c.type == ServerType::NText;
    bool number = type.cls == TypeClass::Integer || type.cls == TypeClass::Decimal
                  || type.cls == TypeClass::Float || type.cls == TypeClass::Bit;
    bool date = type.cls == TypeClass::DateTime || type.cls == TypeClass::SmallDateTime;
    bool binary = type.cls == TypeClass::Binary;
    std::int64_t octets = c.type == ServerType::Text || c.type == ServerType::Image ? 2147483647
                          : c.type == ServerType::NText ? 1073741823 * 2LL
                                                        : c.maxLength;
    if (fact == "type")
        return std::string(serverTypeName(c.type));
    if (fact == "type_id")
        return std::int64_t {static_cast<int>(c.type)};
    if (fact == "max_length")
        return std::int64_t {c.maxLength};
    if (fact == "precision")
        return std::int64_t {text || binary ? 0 : c.precision};
    if (fact == "scale")
        return std::int64_t {text || binary ? 0 : c.scale};
    if (fact == "chars" && (text || binary)) {
        if (c.type == ServerType::NText)
            return std::int64_t {1073741823};
        return octets < 0 ? std::int64_t {-1} : std::int64_t {wide ? octets / 2 : octets};
    }
    if (fact == "octets" && (text || binary))
        return octets;
    if (fact == "numeric_precision" && number)
        return std::int64_t {c.precision};
    if (fact == "radix" && number)
        return std::int64_t {type.cls == TypeClass::Float ? 2 : 10};
    if (fact == "numeric_scale" && number && type.cls != TypeClass::Float)
        return std::int64_t {c.scale};
    if (fact == "datetime_precision" && date)
        return std::int64_t {type.cls == TypeClass::DateTime ? 3 : 0};
    return std::monostate {};
}

void typeFactFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        auto type = typeFromDeclaration(textArg(argv[0]));
        if (!type)
            return sqlite3_result_null(ctx);
        setResult(ctx, typeFact(*type, textArg(argv[1])));
    });
}

// The constraint an automatic index of SQLite's serves: sqlite_autoindex_T_N is the Nth PRIMARY
// KEY or UNIQUE constraint of the table's definition. Other indexes keep their own name after
// "T.".
void keyNameFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        std::string index = textArg(argv[1]);
        std::size_t underscore = index.rfind('_');
        if (index.rfind("sqlite_autoindex_", 0) == 0 && underscore != std::string::npos) {
            std::size_t n = std::stoul(index.substr(underscore + 1));
            std::vector<TableKey> keys = constraintKeys(textArg(argv[0]));
            if (n >= 1 && n <= keys.size())
                return setResult(ctx, keys[n - 1].name);
        }
        std::size_t dot = index.find('.');
        setResult(ctx, dot == std::string::npos ? index : index.substr(dot + 1));
    });
}

}  // namespace

void registerCatalogFunctions(sqlite3* db)
{
    static const FunctionDef defs[] = {
        {"tsql_type_fact", 2, typeFactFunction, Determinism::Deterministic},
        {"tsql_key_name", 2, keyNameFunction, Determinism::Deterministic},
    };
    registerFunctions(db, defs, nullptr);
}

}  // namespace sqlengine
