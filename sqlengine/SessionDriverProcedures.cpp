// The catalog procedures drivers call for keys, indexes and procedures: sp_fkeys,
// sp_statistics, sp_special_columns, sp_stored_procedures and sp_sproc_columns, with the columns
// and order SQL Server documents.
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/SessionImpl.h"

#include <algorithm>

namespace sqlengine {

namespace {

// The NULL cell used in the rows below: a Value that holds std::monostate.
const Value kNull {std::monostate {}};

// Gives a system argument as text, reading a NULL argument as the empty string, so callers can
// compare it without a NULL check.
std::string argText(const Value& v)
{
    return isNull(v) ? std::string() : valueText(v);
}

}  // namespace

// The table's keys (primary first, as declared) and then its indexes by name.
std::vector<TableKey> SessionImpl::tableKeys(const std::string& schema, const std::string& table)
{
    // Qualifying sqlite_master with the schema reads the catalog of that attached database, not
    // the main one.
    std::string master = quoteIdentifier(schema) + ".sqlite_master";
    // The table name is compared with NOCASE, so the caller's casing need not match the stored
    // one. When no table row is found, keys starts empty and only indexes are added.
    SqliteStatement definition = link_.prepare(
        "SELECT sql FROM " + master + " WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    definition.bind(1, table);
    std::vector<TableKey> keys;
    // constraintKeys reads the keys from the CREATE TABLE text, so these come before any index in
    // the result.
    if (definition.step())
        keys = constraintKeys(definition.text(0));
    // Indexes whose sql is NULL are skipped. In SQLite these are the ones made implicitly for
    // PRIMARY KEY and UNIQUE constraints, which the constraint keys above already cover.
    SqliteStatement indexes = link_.prepare("SELECT name, sql FROM " + master
                                            + " WHERE type = 'index' AND tbl_name = ?1 COLLATE "
                                              "NOCASE AND sql IS NOT NULL ORDER BY name");
    indexes.bind(1, table);
    while (indexes.step()) {
        TableKey k;
        std::string stored = indexes.text(0);
        // An index stored as table.name is reported by the part after the dot. For table Orders,
        // 'Orders.ix_date' becomes 'ix_date', while 'ix_date' stays as it is. The test looks only
        // at the character right after the table name's length.
        k.name = stored.size() > table.size() && stored[table.size()] == '.'
                     ? stored.substr(table.size() + 1)
                     : stored;
        // Uniqueness comes from the stored CREATE text: the key is unique only when that text,
        // lowercased, starts with 'create unique'.
        k.unique = toLower(indexes.text(1)).rfind("create unique", 0) == 0;
        SqliteStatement columns
            = link_.prepare("SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno");
        columns.bind(1, stored).bind(2, schema);
        while (columns.step())
            k.columns.push_back(columns.text(0));
        keys.push_back(std::move(k));
    }
    return keys;
}

// The engine has no foreign keys: the result set is empty, its columns as documented.
void SessionImpl::spFkeys(const Statement& call)
{
    // The arguments go through systemArguments as in the other procedures, but the result ignores
    // them.
    systemArguments(call, {"@pktable_name", "@pktable_owner", "@pktable_qualifier", "@fktable_name",
                           "@fktable_owner", "@fktable_qualifier"});
    // An empty row list still describes every column, so a driver can bind the columns and then
    // finds no rows.
    sendResultSet({sysname("PKTABLE_QUALIFIER", true), sysname("PKTABLE_OWNER", true),
                   sysname("PKTABLE_NAME"), sysname("PKCOLUMN_NAME"),
                   sysname("FKTABLE_QUALIFIER", true), sysname("FKTABLE_OWNER", true),
                   sysname("FKTABLE_NAME"), sysname("FKCOLUMN_NAME"),
                   typed("KEY_SEQ", "smallint", -1, false), typed("UPDATE_RULE", "smallint"),
                   typed("DELETE_RULE", "smallint"), sysname("FK_NAME", true),
                   sysname("PK_NAME", true), typed("DEFERRABILITY", "smallint")},
                  {});
}

// A row for the table itself, then one per key column: unique before non-unique, the clustered
// primary key before the other indexes, by index name and column order.
void SessionImpl::spStatistics(const Statement& call)
{
    auto args = systemArguments(call, {"@table_name", "@table_owner", "@table_qualifier",
                                       "@index_name", "@is_unique", "@accuracy"});
    // Only @table_name, @index_name and @is_unique shape the result. Owner, qualifier and accuracy
    // are read but unused, and the schema is always the current one.
    std::string table = argText(args[0]);
    std::string schema = schemaFor("");
    std::vector<std::vector<Value>> rows;
    // A table with no columns gives no rows at all, not even the table row, but the columns are
    // still described.
    if (!columnsOf(schema, table).empty()) {
        // CARDINALITY on the table row is the table's full row count, counted at call time.
        SqliteStatement count = link_.prepare("SELECT count(*) FROM " + quoteIdentifier(schema)
                                              + "." + quoteIdentifier(table));
        count.step();
        // TYPE 0 marks the table's own row. Its index fields are NULL and its owner is always dbo.
        rows.push_back({current_, std::string("dbo"), table, kNull, kNull, kNull, std::int64_t {0},
                        kNull, kNull, kNull, count.integer(0), kNull, kNull});
        std::vector<TableKey> keys = tableKeys(schema, table);
        // Keys sort unique first, then primary first among equals, then by case-insensitive name.
        // For {ix_b non-unique, uq_a unique, PK unique primary} the order is PK, uq_a, ix_b.
        // stable_sort keeps tableKeys order for full ties.
        std::stable_sort(keys.begin(), keys.end(), [](const TableKey& a, const TableKey& b) {
            if (a.unique != b.unique)
                return a.unique;
            if (a.primary != b.primary)
                return a.primary;
            return toLower(a.name) < toLower(b.name);
        });
        // Only Y in @is_unique, in either case, limits the rows to unique keys; NULL or any other
        // value lists every key.
        bool uniqueOnly = equalsIgnoreCase(argText(args[4]), "Y");
        for (const TableKey& k : keys) {
            // @index_name is passed to matchesPattern unconverted and is tested against the
            // reported key name.
            if ((uniqueOnly && !k.unique) || !matchesPattern(args[3], k.name))
                continue;
            // Each key column gets one row: NON_UNIQUE 0 for unique keys and 1 otherwise, TYPE 1
            // for the primary key and 3 otherwise, SEQ_IN_INDEX from 1, and COLLATION always A.
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                rows.push_back({current_, std::string("dbo"), table,
                                std::int64_t {k.unique ? 0 : 1}, table, k.name,
                                std::int64_t {k.primary ? 1 : 3}, static_cast<std::int64_t>(i + 1),
                                k.columns[i], std::string("A"), kNull, kNull, kNull});
        }
    }
    sendResultSet({sysname("TABLE_QUALIFIER", true), sysname("TABLE_OWNER", true),
                   sysname("TABLE_NAME"), typed("NON_UNIQUE", "smallint"),
                   sysname("INDEX_QUALIFIER", true), sysname("INDEX_NAME", true),
                   typed("TYPE", "smallint", -1, false), typed("SEQ_IN_INDEX", "smallint"),
                   sysname("COLUMN_NAME", true), typed("COLLATION", "char", 1),
                   typed("CARDINALITY", "int"), typed("PAGES", "int"),
                   typed("FILTER_CONDITION", "varchar", 128)},
                  rows);
}

// The columns that identify a row (@col_type 'R'): the primary key, else the first unique key.
// No column changes by itself on update ('V').
void SessionImpl::spSpecialColumns(const Statement& call)
{
    auto args = systemArguments(call, {"@table_name", "@table_owner", "@table_qualifier",
                                       "@col_type", "@scope", "@nullable", "@ODBCVer"});
    std::string table = argText(args[0]);
    std::string schema = schemaFor("");
    std::vector<std::vector<Value>> rows;
    // Only @col_type R, or a NULL @col_type, asks for the row-identifying columns. Any other
    // value, such as V, leaves keys empty, so the result has no rows.
    bool rowIdentifier = isNull(args[3]) || equalsIgnoreCase(argText(args[3]), "R");
    auto columns = columnsOf(schema, table);
    std::vector<TableKey> keys
        = rowIdentifier ? tableKeys(schema, table) : std::vector<TableKey> {};
    // The primary key wins. Without one, the first unique key in tableKeys order is used, so a
    // constraint key is chosen before a unique index.
    auto best = std::find_if(keys.begin(), keys.end(), [](const TableKey& k) { return k.primary; });
    if (best == keys.end())
        best = std::find_if(keys.begin(), keys.end(), [](const TableKey& k) { return k.unique; });
    if (best != keys.end()) {
        for (const std::string& name : best->columns) {
            // Key column names are matched case-insensitively against the table's columns to find
            // their types. A column with no type, or a name with no match, gives no row.
            for (const auto& [column, type] : columns) {
                if (!equalsIgnoreCase(column, name) || !type)
                    continue;
                CatalogType t = catalogType(*type);
                // SCOPE and PSEUDO_COLUMN are always 1. SCALE is NULL for text types and the
                // column's scale otherwise.
                rows.push_back({std::int64_t {1}, column, t.odbc,
                                std::string(serverTypeName(t.column.type)), t.precision, t.length,
                                t.text ? kNull : Value {std::int64_t {t.column.scale}},
                                std::int64_t {1}});
            }
        }
    }
    sendResultSet({typed("SCOPE", "smallint"), sysname("COLUMN_NAME"),
                   typed("DATA_TYPE", "smallint", -1, false), sysname("TYPE_NAME"),
                   typed("PRECISION", "int"), typed("LENGTH", "int"), typed("SCALE", "smallint"),
                   typed("PSEUDO_COLUMN", "smallint")},
                  rows);
}

// The current database's procedures, by name: "name;1" as SQL Server numbers them.
std::vector<std::string> SessionImpl::procedureNames()
{
    std::vector<std::string> names;
    std::string schema = schemaFor("");
    // A database without a _qmx_modules table has no procedures, so the list is empty instead of
    // the query failing.
    if (columnsOf(schema, "_qmx_modules").empty())
        return names;
    // Only rows of type P are listed, ordered without regard to case.
    SqliteStatement list
        = link_.prepare("SELECT name FROM " + quoteIdentifier(schema)
                        + "._qmx_modules WHERE type = 'P' ORDER BY name COLLATE NOCASE");
    while (list.step())
        names.push_back(list.text(0));
    return names;
}

// Lists the matching procedures with -1 for each of the three counts, no remarks, and
// PROCEDURE_TYPE 2. Only @sp_name filters the list.
void SessionImpl::spStoredProcedures(const Statement& call)
{
    auto args = systemArguments(call, {"@sp_name", "@sp_owner", "@sp_qualifier", "@fUsePattern"});
    std::vector<std::vector<Value>> rows;
    // The pattern is matched against the bare name before ';1' is added, so a pattern that
    // includes the suffix does not match.
    for (const std::string& name : procedureNames())
        if (matchesPattern(args[0], name))
            rows.push_back({current_, std::string("dbo"), name + ";1", std::int64_t {-1},
                            std::int64_t {-1}, std::int64_t {-1}, kNull, std::int64_t {2}});
    sendResultSet({sysname("PROCEDURE_QUALIFIER", true), sysname("PROCEDURE_OWNER", true),
                   typed("PROCEDURE_NAME", "nvarchar", 134), typed("NUM_INPUT_PARAMS", "int"),
                   typed("NUM_OUTPUT_PARAMS", "int"), typed("NUM_RESULT_SETS", "int"),
                   typed("REMARKS", "varchar", 254), typed("PROCEDURE_TYPE", "smallint")},
                  rows);
}

// The return value (COLUMN_TYPE 5) and then each parameter: 1 input, 2 input and output.
void SessionImpl::spSprocColumns(const Statement& call)
{
    auto args
        = systemArguments(call, {"@procedure_name", "@procedure_owner", "@procedure_qualifier",
                                 "@column_name", "@ODBCVer", "@fUsePattern"});
    std::vector<std::vector<Value>> rows;
    // One translator resolves each parameter's declared type against the schema its procedure was
    // found in.
    Translator translator(*this);
    // Every procedure's return value is typed int.
    SqlType returnType = *systemType(TypeName {"int"}, LengthContext::Declaration);
    for (const std::string& name : procedureNames()) {
        if (!matchesPattern(args[0], name))
            continue;
        std::string schema;
        // findProcedure fills schema with where the procedure was found; a listed name it does not
        // resolve is skipped.
        auto definition = findProcedure(ObjectName {"", name, ""}, schema);
        if (!definition)
            continue;
        // Builds one row per column. @column_name filters here, so the return value is dropped too
        // when it does not match.
        auto row = [&](const std::string& column, std::int64_t kind, const SqlType& type,
                       std::int64_t ordinal) {
            if (!matchesPattern(args[3], column))
                return;
            CatalogType t = catalogType(type);
            // Only the return value is not nullable (NULLABLE 0, IS_NULLABLE NO); parameters get 1
            // and YES.
            bool nullable = kind != 5;
            // RADIX is 10 for non-text types and NULL for text, and CHAR_OCTET_LENGTH repeats
            // LENGTH only for text. When DATA_TYPE is 11, SQL_DATA_TYPE becomes 9 with
            // SQL_DATETIME_SUB 3. Otherwise SQL_DATA_TYPE repeats DATA_TYPE and the subtype is
            // NULL. SS_DATA_TYPE is the numeric value of the engine's type enum.
            rows.push_back({current_,
                            std::string("dbo"),
                            name + ";1",
                            column,
                            kind,
                            t.odbc,
                            std::string(serverTypeName(t.column.type)),
                            t.precision,
                            t.length,
                            t.text ? kNull : Value {std::int64_t {t.column.scale}},
                            t.text ? kNull : Value {std::int64_t {10}},
                            std::int64_t {nullable ? 1 : 0},
                            kNull,
                            kNull,
                            t.odbc == 11 ? std::int64_t {9} : t.odbc,
                            t.odbc == 11 ? Value {std::int64_t {3}} : kNull,
                            t.text ? Value {t.length} : kNull,
                            ordinal,
                            std::string(nullable ? "YES" : "NO"),
                            std::int64_t {static_cast<int>(t.column.type)}});
        };
        // The return value comes first, at ORDINAL_POSITION 0. Parameters follow in declared order
        // from 1.
        row("@RETURN_VALUE", 5, returnType, 0);
        for (std::size_t i = 0; i < definition->params.size(); ++i) {
            const ProcedureParam& p = definition->params[i];
            // OUTPUT parameters get COLUMN_TYPE 2; all others get 1.
            row(p.name, p.output ? 2 : 1,
                translator.resolveType(p.type, LengthContext::Declaration, schema),
                static_cast<std::int64_t>(i + 1));
        }
    }
    sendResultSet({sysname("PROCEDURE_QUALIFIER", true),
                   sysname("PROCEDURE_OWNER", true),
                   typed("PROCEDURE_NAME", "nvarchar", 134),
                   sysname("COLUMN_NAME"),
                   typed("COLUMN_TYPE", "smallint", -1, false),
                   typed("DATA_TYPE", "smallint", -1, false),
                   sysname("TYPE_NAME"),
                   typed("PRECISION", "int"),
                   typed("LENGTH", "int"),
                   typed("SCALE", "smallint"),
                   typed("RADIX", "smallint"),
                   typed("NULLABLE", "smallint", -1, false),
                   typed("REMARKS", "varchar", 254),
                   typed("COLUMN_DEF", "nvarchar", 4000),
                   typed("SQL_DATA_TYPE", "smallint", -1, false),
                   typed("SQL_DATETIME_SUB", "smallint"),
                   typed("CHAR_OCTET_LENGTH", "int"),
                   typed("ORDINAL_POSITION", "int", -1, false),
                   typed("IS_NULLABLE", "varchar", 254),
                   typed("SS_DATA_TYPE", "tinyint")},
                  rows);
}

}  // namespace sqlengine
