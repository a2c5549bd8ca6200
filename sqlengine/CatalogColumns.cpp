// Result columns of the catalog procedures, ODBC codes of types, and keys read back from a table's
// stored definition.
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/Functions.h"

namespace sqlengine {

ColumnInfo sysname(const char* name, bool nullable)
{
    ColumnInfo c
        = columnOfType(name, *systemType(TypeName {"sysname"}, LengthContext::Declaration));
    c.nullable = nullable;
    return c;
}

ColumnInfo typed(const char* name, const char* type, int length, bool nullable)
{
    ColumnInfo c
        = columnOfType(name, *systemType(TypeName {type, length}, LengthContext::Declaration));
    c.nullable = nullable;
    return c;
}

// ODBC's SQL data type for a column type, as sp_columns reports it.
std::int64_t odbcType(ServerType t)
{
    switch (t) {
    case ServerType::Char:
        return 1;
    case ServerType::Numeric:
        return 2;
    case ServerType::Decimal:
    case ServerType::Money:
    case ServerType::SmallMoney:
        return 3;
    case ServerType::Int:
        return 4;
    case ServerType::SmallInt:
        return 5;
    case ServerType::Float:
        return 6;
    case ServerType::Real:
        return 7;
    case ServerType::DateTime:
    case ServerType::SmallDateTime:
        return 11;
    case ServerType::Date:
        return 9;
    case ServerType::VarChar:
        return 12;
    case ServerType::Text:
        return -1;
    case ServerType::Image:
        return -4;
    case ServerType::VarBinary:
        return -3;
    case ServerType::Binary:
        return -2;
    case ServerType::BigInt:
        return -5;
    case ServerType::TinyInt:
        return -6;
    case ServerType::Bit:
        return -7;
    case ServerType::NChar:
        return -8;
    case ServerType::NVarChar:
        return -9;
    case ServerType::NText:
        return -10;
    case ServerType::UniqueIdentifier:
        return -11;
    default:
        return 12;
    }
}

// LIKE pattern of a catalog procedure argument; NULL or empty matches all.
bool matchesPattern(const Value& pattern, const std::string& name)
{
    if (isNull(pattern))
        return true;
    std::string p = valueText(pattern);
    return p.empty() || likeMatches(name, p);
}

CatalogType catalogType(const SqlType& type)
{
    CatalogType t;
    t.column = columnOfType("", type);
    t.odbc = odbcType(t.column.type);
    t.text = type.isText();
    ServerType s = t.column.type;
    bool wide = s == ServerType::NVarChar || s == ServerType::NChar || s == ServerType::NText;
    t.length = t.column.maxLength < 0 ? 2147483647 : t.column.maxLength;
    t.precision = !t.text                  ? t.column.precision
                  : t.column.maxLength < 0 ? 2147483647
                                           : t.column.maxLength / (wide ? 2 : 1);
    return t;
}

std::vector<TableKey> constraintKeys(const std::string& tableSql)
{
    // The stored definition is the engine's own: CONSTRAINT "name" PRIMARY KEY ("a", "b").
    auto quoted = [&](std::size_t& at) {
        std::string out;
        for (++at; at < tableSql.size(); ++at) {
            if (tableSql[at] == '"' && (at + 1 >= tableSql.size() || tableSql[at + 1] != '"'))
                break;
            if (tableSql[at] == '"')
                ++at;
            out += tableSql[at];
        }
        if (at < tableSql.size())
            ++at;
        return out;
    };
    std::vector<TableKey> keys;
    const std::string marker = "CONSTRAINT \"";
    for (std::size_t at = tableSql.find(marker); at != std::string::npos;
         at = tableSql.find(marker, at)) {
        at += marker.size() - 1;
        TableKey k;
        k.name = quoted(at);
        k.primary = tableSql.compare(at, 13, " PRIMARY KEY ") == 0;
        k.unique = true;
        if (!k.primary && tableSql.compare(at, 8, " UNIQUE ") != 0)
            continue;
        at = tableSql.find('(', at);
        while (at != std::string::npos && at < tableSql.size() && tableSql[at] != ')') {
            at = tableSql.find('"', at);
            if (at == std::string::npos)
                break;
            k.columns.push_back(quoted(at));
        }
        keys.push_back(std::move(k));
    }
    return keys;
}

}  // namespace sqlengine
