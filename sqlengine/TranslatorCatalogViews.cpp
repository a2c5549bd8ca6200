// INFORMATION_SCHEMA.TABLES, VIEWS, ROUTINES, COLUMNS, TABLE_CONSTRAINTS and KEY_COLUMN_USAGE and
// the sys views of objects, columns, types and indexes, read-only from the catalog, with the
// columns SQL Server gives them (those this engine has values for).
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

namespace sqlengine {

namespace {

// Tables and views of one SQLite schema, the engine's own left out; joined names what else the
// FROM list holds (", pragma_table_info(m.name, 's') AS c").
std::string userObjects(const std::string& q, const std::string& joined = "")
{
    return q + ".sqlite_master AS m" + joined
           + " WHERE m.type IN ('table', 'view') AND m.name NOT LIKE "
             "'sqlite!_%' ESCAPE '!' AND m.name NOT LIKE '!_qmx%' ESCAPE '!'";
}

std::string fact(const char* what)
{
    return std::string("tsql_type_fact(c.type, '") + what + "')";
}

// The instance collation for text columns, NULL for the others.
std::string textOnly(const std::string& value)
{
    // The CASE has no ELSE, so non-text types give NULL. The value is pasted as SQL, so callers
    // pass text that is already a quoted literal.
    return "CASE WHEN " + fact("type")
           + " IN ('char', 'varchar', 'text', 'nchar', 'nvarchar', 'ntext') THEN " + value + " END";
}

// Columns of tables and views: INFORMATION_SCHEMA.COLUMNS.
std::string columnsView(const std::string& q, const std::string& s, const std::string& catalog)
{
    return "(SELECT " + catalog
           + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE NOCASE AS "
             "TABLE_NAME, c.name COLLATE NOCASE AS COLUMN_NAME, c.cid + 1 AS ORDINAL_POSITION, "
             "CASE "
             "WHEN c.dflt_value IS NULL THEN NULL ELSE '(' || c.dflt_value || ')' END AS "
             "COLUMN_DEFAULT, CASE c.\"notnull\" WHEN 0 THEN 'YES' ELSE 'NO' END AS IS_NULLABLE, "
           + fact("type") + " AS DATA_TYPE, " + fact("chars") + " AS CHARACTER_MAXIMUM_LENGTH, "
           + fact("octets") + " AS CHARACTER_OCTET_LENGTH, " + fact("numeric_precision")
           + " AS NUMERIC_PRECISION, " + fact("radix") + " AS NUMERIC_PRECISION_RADIX, "
           + fact("numeric_scale") + " AS NUMERIC_SCALE, " + fact("datetime_precision")
           + " AS DATETIME_PRECISION, NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA, "
           + textOnly("'cp936'")
           + " AS CHARACTER_SET_NAME, NULL AS COLLATION_CATALOG, NULL AS "
             "COLLATION_SCHEMA, "
           + textOnly("'Chinese_PRC_CI_AS'")
           + " AS COLLATION_NAME, NULL AS "
             "DOMAIN_CATALOG, NULL AS DOMAIN_SCHEMA, NULL AS DOMAIN_NAME FROM "
           + userObjects(q, ", pragma_table_info(m.name, " + s + ") AS c") + ")";
}

// PRIMARY KEY and UNIQUE constraints (SQLite's automatic indexes of the tables).
std::string keysFrom(const std::string& q, const std::string& s, const std::string& joined = "")
{
    return userObjects(q, ", pragma_index_list(m.name, " + s + ") AS i" + joined)
           + " AND m.type = 'table' AND i.origin IN ('pk', 'u')";
}

// The columns both constraint views start with: the constraint's name and its table.
std::string constraintAndTable(const std::string& catalog)
{
    // tsql_key_name gets the table's CREATE text and SQLite's name for the index. It relies on the
    // aliases m and i, so this text only works inside a query built by keysFrom.
    return "SELECT " + catalog
           + " AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, "
             "tsql_key_name(m.sql, i.name) COLLATE NOCASE AS CONSTRAINT_NAME, "
           + catalog
           + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE NOCASE AS TABLE_NAME";
}

// Gives one row per PRIMARY KEY or UNIQUE constraint.
std::string tableConstraintsView(const std::string& q, const std::string& s,
                                 const std::string& catalog)
{
    // Any origin other than 'pk' is 'u' here, because keysFrom filters to those two.
    return "(" + constraintAndTable(catalog)
           + ", CASE i.origin WHEN 'pk' THEN 'PRIMARY KEY' ELSE 'UNIQUE' END AS CONSTRAINT_TYPE, "
             "'NO' AS IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED FROM "
           + keysFrom(q, s) + ")";
}

std::string keyColumnUsageView(const std::string& q, const std::string& s,
                               const std::string& catalog)
{
    return "(" + constraintAndTable(catalog)
           + ", k.name COLLATE NOCASE AS COLUMN_NAME, k.seqno + 1 AS ORDINAL_POSITION FROM "
           + keysFrom(q, s, ", pragma_index_info(i.name, " + s + ") AS k") + ")";
}

// sys.columns; is_identity from the engine's identity table where the database has one.
std::string sysColumnsView(const std::string& q, const std::string& s, bool identities)
{
    // The subquery is written only when _qmx_identity exists, because SQLite rejects a query that
    // names a missing table. The table name must match exactly, but the column name matches in any
    // case.
    std::string identity
        = identities ? "EXISTS (SELECT 1 FROM " + q
                           + "._qmx_identity AS x WHERE x.tbl = m.name AND x.col = c.name "
                             "COLLATE NOCASE)"
                     : std::string("0");
    // object_id is the sqlite_master rowid, the same value sys.objects reports, so the two views
    // join on object_id. is_nullable inverts notnull, so a NOT NULL column (notnull 1) gives 0.
    return "(SELECT m.rowid AS object_id, c.name COLLATE NOCASE AS name, c.cid + 1 AS column_id, "
           + fact("type_id") + " AS system_type_id, " + fact("type_id") + " AS user_type_id, "
           + fact("max_length") + " AS max_length, " + fact("precision") + " AS precision, "
           + fact("scale") + " AS scale, " + textOnly("'Chinese_PRC_CI_AS'")
           + " AS collation_name, 1 - c.\"notnull\" AS is_nullable, 0 AS is_ansi_padded, 0 AS "
             "is_rowguidcol, "
           + identity
           + " AS is_identity, 0 AS is_computed, 0 AS "
             "default_object_id, 0 AS rule_object_id FROM "
           + userObjects(q, ", pragma_table_info(m.name, " + s + ") AS c") + ")";
}

// sys.indexes: the primary key as the clustered index 1, other keys and indexes from 2; a table
// without primary key has its heap (0).
std::string sysIndexesView(const std::string& q, const std::string& s)
{
    return "(SELECT m.rowid AS object_id, tsql_key_name(m.sql, i.name) COLLATE NOCASE AS name, "
           "CASE i.origin WHEN 'pk' THEN 1 ELSE i.seq + 2 END AS index_id, CASE i.origin WHEN "
           "'pk' THEN 1 ELSE 2 END AS type, CASE i.origin WHEN 'pk' THEN 'CLUSTERED' ELSE "
           "'NONCLUSTERED' END AS type_desc, i.\"unique\" AS is_unique, 1 AS data_space_id, 0 "
           "AS ignore_dup_key, i.origin = 'pk' AS is_primary_key, i.origin = 'u' AS "
           "is_unique_constraint, 0 AS fill_factor, 0 AS is_padded, 0 AS is_disabled, 0 AS "
           "is_hypothetical, 1 AS allow_row_locks, 1 AS allow_page_locks, 0 AS has_filter, NULL "
           "AS filter_definition FROM "
           + userObjects(q, ", pragma_index_list(m.name, " + s + ") AS i")
           + " AND m.type = 'table' UNION ALL SELECT m.rowid, NULL, 0, 0, 'HEAP', 0, 1, 0, 0, 0, "
             "0, 0, 0, 0, 1, 1, 0, NULL FROM "
           + userObjects(q)
           + " AND m.type = 'table' AND NOT EXISTS (SELECT 1 FROM "
             "pragma_index_list(m.name, "
           + s + ") AS p WHERE p.origin = 'pk'))";
}

// sys.types: the system types the engine keeps.
std::string sysTypesView()
{
    // Each entry becomes one fixed row. The flag text decides whether the row gets a
    // collation_name.
    struct SystemType {
        const char* name;
        int id;
        int maxLength, precision, scale;
        bool text;
    };
    // Rows come out in this order. sysname shares system_type_id 231 with nvarchar.
    static const SystemType types[] = {
        {"image", 34, 16, 0, 0, false},
        {"text", 35, 16, 0, 0, true},
        {"uniqueidentifier", 36, 16, 0, 0, false},
        {"date", 40, 3, 10, 0, false},
        {"tinyint", 48, 1, 3, 0, false},
        {"smallint", 52, 2, 5, 0, false},
        {"int", 56, 4, 10, 0, false},
        {"smalldatetime", 58, 4, 16, 0, false},
        {"real", 59, 4, 24, 0, false},
        {"money", 60, 8, 19, 4, false},
        {"datetime", 61, 8, 23, 3, false},
        {"float", 62, 8, 53, 0, false},
        {"ntext", 99, 16, 0, 0, true},
        {"bit", 104, 1, 1, 0, false},
        {"decimal", 106, 17, 38, 38, false},
        {"numeric", 108, 17, 38, 38, false},
        {"smallmoney", 122, 4, 10, 4, false},
        {"bigint", 127, 8, 19, 0, false},
        {"varbinary", 165, 8000, 0, 0, false},
        {"varchar", 167, 8000, 0, 0, true},
        {"binary", 173, 8000, 0, 0, false},
        {"char", 175, 8000, 0, 0, true},
        {"nvarchar", 231, 8000, 0, 0, true},
        {"nchar", 239, 8000, 0, 0, true},
        {"sysname", 231, 256, 0, 0, true},
    };
    // out starts empty, so the first entry opens with SELECT and every later one with UNION ALL
    // SELECT. The column names come from the first SELECT's aliases.
    std::string out;
    for (const SystemType& t : types) {
        // sysname is the only entry whose user_type_id (256) differs from its system_type_id and
        // whose is_nullable is 0. Every other entry reuses its id.
        bool sysname = std::string(t.name) == "sysname";
        out += (out.empty() ? "SELECT " : " UNION ALL SELECT ") + quoteLiteral(t.name)
               + " AS name, " + std::to_string(t.id) + " AS system_type_id, "
               + std::to_string(sysname ? 256 : t.id)
               + " AS user_type_id, 4 AS schema_id, NULL AS principal_id, "
               + std::to_string(t.maxLength) + " AS max_length, " + std::to_string(t.precision)
               + " AS precision, " + std::to_string(t.scale) + " AS scale, "
               + (t.text ? "'Chinese_PRC_CI_AS'" : "NULL") + " AS collation_name, "
               + (sysname ? "0" : "1")
               + " AS is_nullable, 0 AS is_user_defined, 0 AS is_assembly_type, 0 AS "
                 "default_object_id, 0 AS rule_object_id, 0 AS is_table_type";
    }
    // The parentheses let the text stand as a FROM source, like the other views.
    return "(" + out + ")";
}

}  // namespace

// Returns a parenthesised subquery to put in place of the named table, or nullopt when the name is
// not one of these views. Owner and name match in any case. schemaFor runs before the view name is
// checked, so an unknown name in a database that cannot be found still throws SqlError.
std::optional<std::string> Translator::catalogView(const ObjectName& name)
{
    std::string owner = toLower(name.owner);
    if (owner != "information_schema" && owner != "sys")
        return std::nullopt;
    std::string n = toLower(name.name);
    std::string schema = resolver_.schemaFor(name.database);
    std::string q = quoteIdentifier(schema);
    // With no database given, the catalog columns show the current database's name.
    std::string catalog
        = quoteLiteral(name.database.empty() ? resolver_.currentDatabase() : name.database);
    // columnsOf returns an empty list for an unknown table, which makes it a test for whether
    // _qmx_modules exists. Without that table, procedures is a query of zero rows (WHERE 0) with
    // the same four columns, so the FROM (...) and UNION ALL that use it still compile.
    bool modules = !resolver_.columnsOf(schema, "_qmx_modules").empty();
    std::string s = quoteLiteral(schema);
    // A procedure with rowid 3 gets id 1000000003.
    std::string procedures
        = modules ? "SELECT 1000000000 + p.rowid AS id, p.name AS name, p.created AS created, "
                    "p.definition AS definition FROM "
                        + q + "._qmx_modules AS p WHERE p.type = 'P'"
                  : "SELECT NULL AS id, NULL AS name, NULL AS created, NULL AS definition WHERE 0";
    // Any INFORMATION_SCHEMA name not handled below returns nullopt.
    if (owner == "information_schema") {
        if (n == "tables")
            return "(SELECT " + catalog
                   + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name AS "
                     "TABLE_NAME, CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS "
                     "TABLE_TYPE FROM "
                   + userObjects(q) + ")";
        if (n == "views")
            return "(SELECT " + catalog
                   + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name AS "
                     "TABLE_NAME, m.sql AS VIEW_DEFINITION, 'NONE' AS CHECK_OPTION, 'NO' AS "
                     "IS_UPDATABLE FROM "
                   + userObjects(q) + " AND m.type = 'view')";
        if (n == "routines")
            return "(SELECT p.name AS SPECIFIC_NAME, " + catalog
                   + " AS SPECIFIC_CATALOG, 'dbo' AS "
                     "SPECIFIC_SCHEMA, "
                   + catalog
                   + " AS ROUTINE_CATALOG, 'dbo' AS ROUTINE_SCHEMA, "
                     "p.name AS ROUTINE_NAME, 'PROCEDURE' AS ROUTINE_TYPE, NULL AS DATA_TYPE, "
                     "'SQL' AS ROUTINE_BODY, p.definition AS ROUTINE_DEFINITION, p.created AS "
                     "CREATED, p.created AS LAST_ALTERED FROM ("
                   + procedures + ") AS p)";
        if (n == "columns")
            return columnsView(q, s, catalog);
        if (n == "table_constraints")
            return tableConstraintsView(q, s, catalog);
        if (n == "key_column_usage")
            return keyColumnUsageView(q, s, catalog);
        return std::nullopt;
    }
    // Holds the tables and views of sqlite_master plus the procedures. Type codes are padded to
    // two characters ('U ', 'V ', 'P '), and the filters below compare with the same padded text.
    std::string objects
        = "SELECT m.name AS name, m.rowid AS object_id, NULL AS principal_id, 1 AS schema_id, 0 AS "
          "parent_object_id, CASE m.type WHEN 'view' THEN 'V ' ELSE 'U ' END AS type, CASE m.type "
          "WHEN 'view' THEN 'VIEW' ELSE 'USER_TABLE' END AS type_desc, NULL AS create_date, NULL "
          "AS modify_date, 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published FROM "
          + userObjects(q)
          + " UNION ALL SELECT p.name, p.id, NULL, 1, 0, 'P ', 'SQL_STORED_PROCEDURE', p.created, "
            "p.created, 0, 0, 0 FROM ("
          + procedures + ") AS p";
    if (n == "objects")
        return "(" + objects + ")";
    // sys.tables, sys.views and sys.procedures are sys.objects filtered by type.
    if (n == "tables")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'U ')";
    if (n == "views")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'V ')";
    if (n == "procedures")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'P ')";
    // Asks for is_identity from _qmx_identity only when that table exists in the schema.
    if (n == "columns")
        return sysColumnsView(q, s, !resolver_.columnsOf(schema, "_qmx_identity").empty());
    if (n == "indexes")
        return sysIndexesView(q, s);
    if (n == "types")
        return sysTypesView();
    // A fixed list of schemas. schema_id 1 matches what sys.objects reports, and 4 matches the
    // schema_id of sys.types.
    if (n == "schemas")
        return "(SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id UNION ALL SELECT "
               "'INFORMATION_SCHEMA', 3, 3 UNION ALL SELECT 'sys', 4, 4)";
    // Always reads sysdatabases from master's schema, whatever database the name gave, so master
    // must resolve.
    if (n == "databases")
        return "(SELECT d.name AS name, d.dbid AS database_id, d.crdate AS create_date, 80 AS "
               "compatibility_level, 'Chinese_PRC_CI_AS' AS collation_name, 0 AS state, 'ONLINE' "
               "AS state_desc FROM "
               + quoteIdentifier(resolver_.schemaFor("master")) + ".sysdatabases AS d)";
    // Any other sys name returns nullopt.
    return std::nullopt;
}

}  // namespace sqlengine
