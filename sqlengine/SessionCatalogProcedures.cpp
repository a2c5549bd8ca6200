// The catalog procedures drivers call for their catalog functions (sp_tables, sp_columns,
// sp_pkeys, sp_server_info), with the columns and order SQL Server documents.
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/Errors.h"
#include "sqlengine/Functions.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/ResultColumns.h"
#include "sqlengine/SessionImpl.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace sqlengine {

namespace {

std::string upperText(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

// The arguments of a call by the procedure's parameter names, positional or named.
std::vector<Value> SessionImpl::systemArguments(const Statement& call,
                                                const std::vector<std::string>& names)
{
    std::vector<Value> values(names.size());
    Translator t(*this);
    for (std::size_t i = 0; i < call.execArgs.size(); ++i) {
        const ExecArg& a = call.execArgs[i];
        std::size_t p = i;
        if (!a.name.empty()) {
            p = names.size();
            for (std::size_t k = 0; k < names.size(); ++k)
                if (equalsIgnoreCase(names[k], a.name))
                    p = k;
            if (p == names.size())
                throw sqlError(Err::NotAParameter, {a.name, call.name});
        } else if (p >= names.size()) {
            throw sqlError(Err::TooManyArguments, {call.name});
        }
        if (a.value)
            values[p] = evaluate(t.scalar(*a.value));
    }
    return values;
}

void SessionImpl::sendResultSet(const std::vector<ColumnInfo>& columns,
                                const std::vector<std::vector<Value>>& rows)
{
    out_->resultSetStart(columns);
    for (const auto& row : rows) {
        if (out_->row(row) == StreamControl::Cancel)
            throw BatchCancelled {};
        pollCancel();
    }
    out_->resultSetEnd();
    DoneInfo done;
    done.kind = DoneKind::InProcedure;
    done.command = DoneCommand::Select;
    done.hasCount = !nocount_;
    done.count = static_cast<std::int64_t>(rows.size());
    out_->done(done);
}

// Tables and views of the current database: name and type, in the order of their type and name.
std::vector<std::pair<std::string, std::string>> SessionImpl::catalogTables()
{
    std::vector<std::pair<std::string, std::string>> tables;
    SqliteStatement& list = link_.cached(
        "SELECT name, type FROM " + quoteIdentifier(schemaFor(""))
        + ".sqlite_master WHERE type IN "
          "('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT LIKE '!_qmx%' "
          "ESCAPE '!' ORDER BY type, name COLLATE NOCASE");
    StatementUse use(list);
    while (list.step())
        tables.emplace_back(list.text(0), list.text(1) == "view" ? "VIEW" : "TABLE");
    return tables;
}

void SessionImpl::spTables(const Statement& call)
{
    auto args = systemArguments(
        call, {"@table_name", "@table_owner", "@table_qualifier", "@table_type", "@fUsePattern"});
    std::string types = isNull(args[3]) ? std::string() : upperText(valueText(args[3]));
    std::vector<std::vector<Value>> rows;
    // "sp_tables '%', '', ''" with empty names lists the databases (the qualifiers).
    if (!isNull(args[2]) && valueText(args[2]) == "%" && !isNull(args[0])
        && valueText(args[0]).empty()) {
        rows.push_back({std::string("master"), std::monostate {}, std::monostate {},
                        std::monostate {}, std::monostate {}});
        for (const DatabaseInfo& d : catalog_.databases())
            rows.push_back({d.name, std::monostate {}, std::monostate {}, std::monostate {},
                            std::monostate {}});
    } else {
        for (const auto& [name, type] : catalogTables()) {
            if (!matchesPattern(args[0], name))
                continue;
            if (!types.empty() && types.find("'" + type + "'") == std::string::npos
                && types.find(type) == std::string::npos)
                continue;
            rows.push_back({current_, std::string("dbo"), name, type, std::monostate {}});
        }
    }
    sendResultSet({sysname("TABLE_QUALIFIER", true), sysname("TABLE_OWNER", true),
                   sysname("TABLE_NAME", true), typed("TABLE_TYPE", "varchar", 32, true),
                   typed("REMARKS", "varchar", 254, true)},
                  rows);
}

void SessionImpl::spColumns(const Statement& call)
{
    auto args = systemArguments(
        call, {"@table_name", "@table_owner", "@table_qualifier", "@column_name", "@ODBCVer"});
    std::vector<std::vector<Value>> rows;
    std::string schema = schemaFor("");
    for (const auto& [table, kind] : catalogTables()) {
        if (!matchesPattern(args[0], table))
            continue;
        SqliteStatement info = link_.prepare("SELECT name, type, \"notnull\", dflt_value, cid FROM "
                                             "pragma_table_info(?1, ?2) ORDER BY cid");
        info.bind(1, table).bind(2, schema);
        auto identity = identityOf(schema, table);
        while (info.step()) {
            std::string column = info.text(0);
            if (!matchesPattern(args[3], column))
                continue;
            SqlType type
                = typeFromDeclaration(info.text(1)).value_or(makeType(TypeClass::Text, "varchar"));
            CatalogType t = catalogType(type);
            const ColumnInfo& c = t.column;
            bool nullable = info.integer(2) == 0;
            bool isIdentity = identity && equalsIgnoreCase(identity->column, column);
            bool text = t.text;
            Value def = sqlite3_column_type(info.get(), 3) == SQLITE_NULL
                            ? Value {std::monostate {}}
                            : Value {"(" + info.text(3) + ")"};
            rows.push_back(
                {current_, std::string("dbo"), table, column, t.odbc,
                 std::string(serverTypeName(c.type)) + (isIdentity ? " identity" : ""), t.precision,
                 t.length, text ? Value {std::monostate {}} : Value {std::int64_t {c.scale}},
                 text ? Value {std::monostate {}} : Value {std::int64_t {10}},
                 std::int64_t {nullable ? 1 : 0}, std::monostate {}, def,
                 t.odbc == 11 ? std::int64_t {9} : t.odbc,
                 t.odbc == 11 ? Value {std::int64_t {3}} : Value {std::monostate {}},
                 text ? Value {t.length} : Value {std::monostate {}}, info.integer(4) + 1,
                 std::string(nullable ? "YES" : "NO"), std::int64_t {static_cast<int>(c.type)}});
        }
    }
    sendResultSet(
        {sysname("TABLE_QUALIFIER", true), sysname("TABLE_OWNER", true), sysname("TABLE_NAME"),
         sysname("COLUMN_NAME"), typed("DATA_TYPE", "smallint", -1, false), sysname("TYPE_NAME"),
         typed("PRECISION", "int"), typed("LENGTH", "int"), typed("SCALE", "smallint"),
         typed("RADIX", "smallint"), typed("NULLABLE", "smallint", -1, false),
         typed("REMARKS", "varchar", 254), typed("COLUMN_DEF", "nvarchar", 4000),
         typed("SQL_DATA_TYPE", "smallint", -1, false), typed("SQL_DATETIME_SUB", "smallint"),
         typed("CHAR_OCTET_LENGTH", "int"), typed("ORDINAL_POSITION", "int", -1, false),
         typed("IS_NULLABLE", "varchar", 254), typed("SS_DATA_TYPE", "tinyint")},
        rows);
}

void SessionImpl::spPkeys(const Statement& call)
{
    auto args = systemArguments(call, {"@table_name", "@table_owner", "@table_qualifier"});
    std::string table = isNull(args[0]) ? std::string() : valueText(args[0]);
    std::vector<std::vector<Value>> rows;
    SqliteStatement keys
        = link_.prepare("SELECT name, pk FROM pragma_table_info(?1, ?2) WHERE pk > 0 "
                        "ORDER BY pk");
    keys.bind(1, table).bind(2, schemaFor(""));
    while (keys.step())
        rows.push_back({current_, std::string("dbo"), table, keys.text(0), keys.integer(1),
                        std::string("PK_" + table)});
    sendResultSet({sysname("TABLE_QUALIFIER", true), sysname("TABLE_OWNER", true),
                   sysname("TABLE_NAME"), sysname("COLUMN_NAME"),
                   typed("KEY_SEQ", "smallint", -1, false), sysname("PK_NAME", true)},
                  rows);
}

void SessionImpl::spServerInfo(const Statement& call)
{
    auto args = systemArguments(call, {"@attribute_id"});
    static const std::pair<int, std::pair<const char*, const char*>> attributes[] = {
        {1, {"DBMS_NAME", "Microsoft SQL Server"}},
        {2, {"DBMS_VER", "Microsoft SQL Server 2000 - 8.00.2039"}},
        {10, {"OWNER_TERM", "owner"}},
        {11, {"TABLE_TERM", "table"}},
        {12, {"MAX_OWNER_NAME_LENGTH", "128"}},
        {13, {"TABLE_LENGTH", "128"}},
        {14, {"MAX_QUAL_LENGTH", "128"}},
        {15, {"COLUMN_LENGTH", "128"}},
        {16, {"IDENTIFIER_CASE", "MIXED"}},
        {17, {"TX_ISOLATION", "2"}},
        {18, {"COLLATION_SEQ", "charset=cp936 collation=Chinese_PRC_CI_AS"}},
        {19, {"SAVEPOINT_SUPPORT", "Y"}},
        {20, {"MULTI_RESULT_SETS", "Y"}},
        {22, {"ACCESSIBLE_TABLES", "Y"}},
        {100, {"USERID_LENGTH", "128"}},
        {101, {"QUALIFIER_TERM", "database"}},
        {102, {"NAMED_TRANSACTIONS", "Y"}},
        {103, {"SPROC_AS_LANGUAGE", "Y"}},
        {104, {"ACCESSIBLE_SPROC", "Y"}},
        {105, {"MAX_INDEX_COLS", "16"}},
        {106, {"RENAME_TABLE", "Y"}},
        {107, {"RENAME_COLUMN", "Y"}},
        {108, {"DROP_COLUMN", "Y"}},
        {109, {"INCREASE_COLUMN_LENGTH", "Y"}},
        {110, {"DDL_IN_TRANSACTION", "Y"}},
        {111, {"DESCENDING_INDEXES", "Y"}},
        {112, {"SP_RENAME", "Y"}},
        {113, {"REMOTE_SPROC", "Y"}},
        {500, {"SYS_SPROC_VERSION", "8.00.2039"}},
    };
    std::vector<std::vector<Value>> rows;
    for (const auto& [id, attribute] : attributes)
        if (isNull(args[0]) || valueText(args[0]) == std::to_string(id))
            rows.push_back(
                {std::int64_t {id}, std::string(attribute.first), std::string(attribute.second)});
    sendResultSet({typed("attribute_id", "int", -1, false),
                   typed("attribute_name", "varchar", 60, false),
                   typed("attribute_value", "varchar", 255)},
                  rows);
}

}  // namespace sqlengine
