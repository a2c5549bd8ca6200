// INFORMATION_SCHEMA.TABLES, VIEWS, ROUTINES and the sys views of objects, read-only from the
// catalog, with the columns SQL Server gives them (those this engine has values for).
#include "sqlengine/Lexer.h"
#include "sqlengine/Translator.h"

namespace sqlengine {

namespace {

// Tables and views of one SQLite schema, the engine's own left out.
std::string userObjects(const std::string& q)
{
    return q + ".sqlite_master AS m WHERE m.type IN ('table', 'view') AND m.name NOT LIKE "
               "'sqlite!_%' ESCAPE '!' AND m.name NOT LIKE '!_qmx%' ESCAPE '!'";
}

}  // namespace

std::optional<std::string> Translator::catalogView(const ObjectName& name)
{
    std::string owner = toLower(name.owner);
    if (owner != "information_schema" && owner != "sys")
        return std::nullopt;
    std::string n = toLower(name.name);
    std::string schema = resolver_.schemaFor(name.database);
    std::string q = quoteIdentifier(schema);
    std::string catalog = quoteLiteral(name.database.empty() ? resolver_.currentDatabase()
                                                             : name.database);
    bool modules = !resolver_.columnsOf(schema, "_qmx_modules").empty();
    std::string procedures
        = modules ? "SELECT 1000000000 + p.rowid AS id, p.name AS name, p.created AS created, "
                    "p.definition AS definition FROM "
                        + q + "._qmx_modules AS p WHERE p.type = 'P'"
                  : "SELECT NULL AS id, NULL AS name, NULL AS created, NULL AS definition WHERE 0";
    if (owner == "information_schema") {
        if (n == "tables")
            return "(SELECT " + catalog + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name AS "
                   "TABLE_NAME, CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END AS "
                   "TABLE_TYPE FROM " + userObjects(q) + ")";
        if (n == "views")
            return "(SELECT " + catalog + " AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name AS "
                   "TABLE_NAME, m.sql AS VIEW_DEFINITION, 'NONE' AS CHECK_OPTION, 'NO' AS "
                   "IS_UPDATABLE FROM " + userObjects(q) + " AND m.type = 'view')";
        if (n == "routines")
            return "(SELECT p.name AS SPECIFIC_NAME, " + catalog + " AS SPECIFIC_CATALOG, 'dbo' AS "
                   "SPECIFIC_SCHEMA, " + catalog + " AS ROUTINE_CATALOG, 'dbo' AS ROUTINE_SCHEMA, "
                   "p.name AS ROUTINE_NAME, 'PROCEDURE' AS ROUTINE_TYPE, NULL AS DATA_TYPE, "
                   "'SQL' AS ROUTINE_BODY, p.definition AS ROUTINE_DEFINITION, p.created AS "
                   "CREATED, p.created AS LAST_ALTERED FROM (" + procedures + ") AS p)";
        return std::nullopt;
    }
    std::string objects
        = "SELECT m.name AS name, m.rowid AS object_id, NULL AS principal_id, 1 AS schema_id, 0 AS "
          "parent_object_id, CASE m.type WHEN 'view' THEN 'V ' ELSE 'U ' END AS type, CASE m.type "
          "WHEN 'view' THEN 'VIEW' ELSE 'USER_TABLE' END AS type_desc, NULL AS create_date, NULL "
          "AS modify_date, 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published FROM "
          + userObjects(q)
          + " UNION ALL SELECT p.name, p.id, NULL, 1, 0, 'P ', 'SQL_STORED_PROCEDURE', p.created, "
            "p.created, 0, 0, 0 FROM (" + procedures + ") AS p";
    if (n == "objects")
        return "(" + objects + ")";
    if (n == "tables")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'U ')";
    if (n == "views")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'V ')";
    if (n == "procedures")
        return "(SELECT * FROM (" + objects + ") WHERE type = 'P ')";
    if (n == "schemas")
        return "(SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id UNION ALL SELECT "
               "'INFORMATION_SCHEMA', 3, 3 UNION ALL SELECT 'sys', 4, 4)";
    if (n == "databases")
        return "(SELECT d.name AS name, d.dbid AS database_id, d.crdate AS create_date, 80 AS "
               "compatibility_level, 'Chinese_PRC_CI_AS' AS collation_name, 0 AS state, 'ONLINE' "
               "AS state_desc FROM "
               + quoteIdentifier(resolver_.schemaFor("master")) + ".sysdatabases AS d)";
    return std::nullopt;
}

}  // namespace sqlengine
