#include "sqlengine/ResultColumns.h"

#include "sqlengine/Lexer.h"

#include <sqlite3.h>

namespace sqlengine {

namespace {

ServerType textType(const SqlType& t)
{
    if (t.name == "nvarchar")
        return ServerType::NVarChar;
    if (t.name == "nchar")
        return ServerType::NChar;
    if (t.name == "char")
        return ServerType::Char;
    if (t.name == "text")
        return ServerType::Text;
    if (t.name == "ntext")
        return ServerType::NText;
    return ServerType::VarChar;
}

void setText(ColumnInfo& c, const SqlType& t)
{
    c.type = textType(t);
    bool wide = c.type == ServerType::NVarChar || c.type == ServerType::NChar;
    if (c.type == ServerType::Text || c.type == ServerType::NText)
        c.maxLength = 16;
    else if (t.length == -2)
        c.maxLength = -1;
    else
        c.maxLength = (t.length > 0 ? t.length : 1) * (wide ? 2 : 1);
}

void setInteger(ColumnInfo& c, const SqlType& t)
{
    if (t.name == "bigint") {
        c.type = ServerType::BigInt;
        c.maxLength = 8;
        c.precision = 19;
    } else if (t.name == "smallint") {
        c.type = ServerType::SmallInt;
        c.maxLength = 2;
        c.precision = 5;
    } else if (t.name == "tinyint") {
        c.type = ServerType::TinyInt;
        c.maxLength = 1;
        c.precision = 3;
    } else {
        c.type = ServerType::Int;
        c.maxLength = 4;
        c.precision = 10;
    }
}

void setDecimal(ColumnInfo& c, const SqlType& t)
{
    if (t.name == "money" || t.name == "smallmoney") {
        bool small = t.name == "smallmoney";
        c.type = small ? ServerType::SmallMoney : ServerType::Money;
        c.maxLength = small ? 4 : 8;
        c.precision = small ? 10 : 19;
        c.scale = 4;
        return;
    }
    c.type = t.name == "numeric" ? ServerType::Numeric : ServerType::Decimal;
    c.precision = t.length > 0 ? t.length : 18;
    c.scale = t.scale;
    c.maxLength = c.precision <= 9 ? 5 : c.precision <= 19 ? 9 : c.precision <= 28 ? 13 : 17;
}

}  // namespace

const char* serverTypeName(ServerType type)
{
    switch (type) {
    case ServerType::Image: return "image";
    case ServerType::Text: return "text";
    case ServerType::UniqueIdentifier: return "uniqueidentifier";
    case ServerType::Date: return "date";
    case ServerType::Time: return "time";
    case ServerType::DateTime2: return "datetime2";
    case ServerType::TinyInt: return "tinyint";
    case ServerType::SmallInt: return "smallint";
    case ServerType::Int: return "int";
    case ServerType::SmallDateTime: return "smalldatetime";
    case ServerType::Real: return "real";
    case ServerType::Money: return "money";
    case ServerType::DateTime: return "datetime";
    case ServerType::Float: return "float";
    case ServerType::NText: return "ntext";
    case ServerType::Bit: return "bit";
    case ServerType::Decimal: return "decimal";
    case ServerType::Numeric: return "numeric";
    case ServerType::SmallMoney: return "smallmoney";
    case ServerType::BigInt: return "bigint";
    case ServerType::VarBinary: return "varbinary";
    case ServerType::VarChar: return "varchar";
    case ServerType::Binary: return "binary";
    case ServerType::Char: return "char";
    case ServerType::NVarChar: return "nvarchar";
    case ServerType::NChar: return "nchar";
    }
    return "varchar";
}

ColumnInfo columnOfType(const std::string& name, const SqlType& type)
{
    ColumnInfo c;
    c.name = name;
    switch (type.cls) {
    case TypeClass::Integer:
        setInteger(c, type);
        break;
    case TypeClass::Bit:
        c.type = ServerType::Bit;
        c.maxLength = 1;
        c.precision = 1;
        break;
    case TypeClass::Decimal:
        setDecimal(c, type);
        break;
    case TypeClass::Float:
        c.type = type.name == "real" ? ServerType::Real : ServerType::Float;
        c.maxLength = type.name == "real" ? 4 : 8;
        c.precision = type.name == "real" ? 24 : 53;
        break;
    case TypeClass::Text:
    case TypeClass::FixedText:
        setText(c, type);
        break;
    case TypeClass::DateTime:
        if (type.name == "date") {
            c.type = ServerType::Date;
            c.maxLength = 3;
            c.precision = 10;
        } else {
            c.type = ServerType::DateTime;
            c.maxLength = 8;
            c.precision = 23;
            c.scale = 3;
        }
        break;
    case TypeClass::SmallDateTime:
        c.type = ServerType::SmallDateTime;
        c.maxLength = 4;
        c.precision = 16;
        break;
    case TypeClass::Binary:
        c.type = type.name == "image"    ? ServerType::Image
                 : type.name == "binary" ? ServerType::Binary
                                         : ServerType::VarBinary;
        c.maxLength = type.name == "image" ? 16 : type.length == -2 ? -1 : std::max(type.length, 1);
        break;
    }
    return c;
}

SqlType typeOfValue(const Value& v)
{
    if (std::holds_alternative<std::int64_t>(v)) {
        std::int64_t i = std::get<std::int64_t>(v);
        return *systemType(TypeName {i >= INT32_MIN && i <= INT32_MAX ? "int" : "bigint"},
                           LengthContext::Declaration);
    }
    if (std::holds_alternative<double>(v))
        return *systemType(TypeName {"float"}, LengthContext::Declaration);
    if (std::holds_alternative<Blob>(v)) {
        TypeName t {"varbinary", 8000};
        return *systemType(t, LengthContext::Declaration);
    }
    TypeName t {"varchar", 8000};
    return *systemType(t, LengthContext::Declaration);
}

std::vector<ColumnInfo>
describeColumns(sqlite3_stmt* stmt, const std::vector<std::optional<SqlType>>& known,
                const std::vector<Value>* firstRow,
                std::string (*databaseOf)(const std::string& schema, const void* owner),
                const void* owner)
{
    int count = sqlite3_column_count(stmt);
    std::vector<ColumnInfo> columns;
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto index = static_cast<std::size_t>(i);
        const char* name = sqlite3_column_name(stmt, i);
        const char* declared = sqlite3_column_decltype(stmt, i);
        std::optional<SqlType> type = index < known.size() ? known[index] : std::nullopt;
        if (!type && declared)
            type = typeFromDeclaration(declared);
        if (!type && firstRow && index < firstRow->size() && !isNull((*firstRow)[index]))
            type = typeOfValue((*firstRow)[index]);
        if (!type)
            type = typeOfValue(Value {std::string()});
        ColumnInfo c = columnOfType(name ? name : "", *type);
        if (type->nullable)
            c.nullable = *type->nullable;
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* schema = sqlite3_column_database_name(stmt, i);
        if (table && origin && schema) {
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt), schema, table, origin,
                                              nullptr, nullptr, &notNull, &primaryKey,
                                              &autoIncrement)
                == SQLITE_OK) {
                c.nullable = notNull == 0;
                c.key = primaryKey != 0;
            }
            c.baseDatabase = databaseOf(schema, owner);
            c.baseTable = table;
            c.baseColumn = origin;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

}  // namespace sqlengine
