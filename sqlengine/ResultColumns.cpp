#include "sqlengine/ResultColumns.h"

#include "sqlengine/Lexer.h"

#include <sqlite3.h>

namespace sqlengine {

namespace {

// Types whose length, precision and scale are their own; the first of each class also stands
// for a name of that class it does not list.
struct FixedType {
    TypeClass cls;
    const char* name;
    ServerType type;
    int maxLength, precision, scale;
};

const FixedType kFixedTypes[] = {
    {TypeClass::Integer, "int", ServerType::Int, 4, 10, 0},
    {TypeClass::Integer, "bigint", ServerType::BigInt, 8, 19, 0},
    {TypeClass::Integer, "smallint", ServerType::SmallInt, 2, 5, 0},
    {TypeClass::Integer, "tinyint", ServerType::TinyInt, 1, 3, 0},
    {TypeClass::Bit, "bit", ServerType::Bit, 1, 1, 0},
    {TypeClass::Float, "float", ServerType::Float, 8, 53, 0},
    {TypeClass::Float, "real", ServerType::Real, 4, 24, 0},
    {TypeClass::DateTime, "datetime", ServerType::DateTime, 8, 23, 3},
    {TypeClass::DateTime, "date", ServerType::Date, 3, 10, 0},
    {TypeClass::SmallDateTime, "smalldatetime", ServerType::SmallDateTime, 4, 16, 0},
    {TypeClass::Decimal, "money", ServerType::Money, 8, 19, 4},
    {TypeClass::Decimal, "smallmoney", ServerType::SmallMoney, 4, 10, 4},
    {TypeClass::Guid, "uniqueidentifier", ServerType::UniqueIdentifier, 16, 0, 0},
};

const FixedType* fixedType(const SqlType& t)
{
    const FixedType* first = nullptr;
    for (const FixedType& f : kFixedTypes) {
        if (f.cls != t.cls)
            continue;
        if (t.name == f.name)
            return &f;
        if (!first)
            first = &f;
    }
    // decimal and numeric take their own precision and scale
    return t.cls == TypeClass::Decimal ? nullptr : first;
}

const std::pair<const char*, ServerType> kTextTypes[] = {
    {"nvarchar", ServerType::NVarChar}, {"nchar", ServerType::NChar}, {"char", ServerType::Char},
    {"text", ServerType::Text},         {"ntext", ServerType::NText},
};

void setText(ColumnInfo& c, const SqlType& t)
{
    c.type = ServerType::VarChar;
    for (const auto& [name, type] : kTextTypes)
        if (t.name == name)
            c.type = type;
    bool wide = c.type == ServerType::NVarChar || c.type == ServerType::NChar;
    if (c.type == ServerType::Text || c.type == ServerType::NText)
        c.maxLength = 16;
    else if (t.length == -2)
        c.maxLength = -1;
    else
        c.maxLength = (t.length > 0 ? t.length : 1) * (wide ? 2 : 1);
}

void setDecimal(ColumnInfo& c, const SqlType& t)
{
    c.type = t.name == "numeric" ? ServerType::Numeric : ServerType::Decimal;
    c.precision = t.length > 0 ? t.length : 18;
    c.scale = t.scale;
    c.maxLength = c.precision <= 9 ? 5 : c.precision <= 19 ? 9 : c.precision <= 28 ? 13 : 17;
}

}  // namespace

const char* serverTypeName(ServerType type)
{
    switch (type) {
    case ServerType::Image:
        return "image";
    case ServerType::Text:
        return "text";
    case ServerType::UniqueIdentifier:
        return "uniqueidentifier";
    case ServerType::Date:
        return "date";
    case ServerType::Time:
        return "time";
    case ServerType::DateTime2:
        return "datetime2";
    case ServerType::TinyInt:
        return "tinyint";
    case ServerType::SmallInt:
        return "smallint";
    case ServerType::Int:
        return "int";
    case ServerType::SmallDateTime:
        return "smalldatetime";
    case ServerType::Real:
        return "real";
    case ServerType::Money:
        return "money";
    case ServerType::DateTime:
        return "datetime";
    case ServerType::Float:
        return "float";
    case ServerType::NText:
        return "ntext";
    case ServerType::Bit:
        return "bit";
    case ServerType::Decimal:
        return "decimal";
    case ServerType::Numeric:
        return "numeric";
    case ServerType::SmallMoney:
        return "smallmoney";
    case ServerType::BigInt:
        return "bigint";
    case ServerType::VarBinary:
        return "varbinary";
    case ServerType::VarChar:
        return "varchar";
    case ServerType::Binary:
        return "binary";
    case ServerType::Char:
        return "char";
    case ServerType::NVarChar:
        return "nvarchar";
    case ServerType::NChar:
        return "nchar";
    }
    return "varchar";
}

ColumnInfo columnOfType(const std::string& name, const SqlType& type)
{
    ColumnInfo c;
    c.name = name;
    if (const FixedType* f = fixedType(type)) {
        c.type = f->type;
        c.maxLength = f->maxLength;
        c.precision = f->precision;
        c.scale = f->scale;
        return c;
    }
    switch (type.cls) {
    case TypeClass::Decimal:
        setDecimal(c, type);
        break;
    case TypeClass::Text:
    case TypeClass::FixedText:
        setText(c, type);
        break;
    case TypeClass::Binary:
        c.type = type.name == "image"    ? ServerType::Image
                 : type.name == "binary" ? ServerType::Binary
                                         : ServerType::VarBinary;
        c.maxLength = type.name == "image" ? 16 : type.length == -2 ? -1 : std::max(type.length, 1);
        break;
    default:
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
                const void* owner, bool* typedByData)
{
    if (typedByData)
        *typedByData = false;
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
        if (!type && typedByData)
            *typedByData = true;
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
