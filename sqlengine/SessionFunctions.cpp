// What the session and the server answer for their functions: SERVERPROPERTY, DB_ID, USER_NAME,
// IDENT_CURRENT, COL_LENGTH, ...
#include "sqlengine/Lexer.h"
#include "sqlengine/ResultColumns.h"
#include "sqlengine/SessionImpl.h"

#include <unistd.h>

namespace sqlengine {

namespace {

// Gives argument i as text; a missing or NULL argument reads as the empty string.
std::string argText(const std::vector<Value>& args, std::size_t i)
{
    return i < args.size() && !isNull(args[i]) ? valueText(args[i]) : std::string();
}

// gethostname gets one byte less than the zeroed buffer, so a cut name still ends in a zero byte.
// A failing call answers localhost.
std::string hostName()
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return "localhost";
    return buf;
}

}  // namespace

// Matches the property name without case. Answers are fixed except the host name and the process
// id.
Value serverProperty(const std::string& property)
{
    std::string p = toLower(property);
    if (p == "productversion")
        return std::string("8.00.2039");
    if (p == "productlevel")
        return std::string("SP4");
    if (p == "edition")
        return std::string("Desktop Engine");
    if (p == "engineedition")
        return std::int64_t {4};  // Express (the desktop engine's successor)
    if (p == "servername" || p == "machinename" || p == "computernamephysicalnetbios")
        return hostName();
    if (p == "instancename")
        return std::monostate {};
    if (p == "collation")
        return std::string("Chinese_PRC_CI_AS");
    if (p == "isintegratedsecurityonly" || p == "isclustered" || p == "isfulltextinstalled"
        || p == "issingleuser")
        return std::int64_t {0};
    if (p == "licensetype")
        return std::string("DISABLED");
    if (p == "processid")
        return std::int64_t {getpid()};
    return std::monostate {};  // SQL Server answers NULL for a property it does not know
}

// Returns nullopt only for a name that is none of these functions, so the caller can try other
// sources. A NULL answer is a Value holding monostate, not nullopt.
std::optional<Value> SessionImpl::sessionFunction(const std::string& name,
                                                  const std::vector<Value>& args)
{
    if (name == "serverproperty")
        return serverProperty(argText(args, 0));
    // With no argument or an id of 1, USER_NAME and SCHEMA_NAME give dbo; any other id gives NULL.
    if (name == "user_name" || name == "schema_name")
        return args.empty() || argText(args, 0) == "1" ? Value {std::string("dbo")}
                                                       : Value {std::monostate {}};
    if (name == "suser_sname" || name == "suser_name")
        return std::string("sa");
    if (name == "user_id" || name == "suser_id")
        return std::int64_t {1};
    if (name == "host_name")
        return hostName();
    if (name == "host_id")
        return std::to_string(getpid());
    if (name == "app_name")
        return std::string();
    if (name == "is_srvrolemember" || name == "is_member" || name == "has_dbaccess")
        return std::int64_t {1};  // the one login is sa
    if (name == "db_id" || name == "db_name")
        return databaseIdentity(name, args);
    if (name == "ident_current" || name == "ident_seed" || name == "ident_incr")
        return identityFunction(name, argText(args, 0));
    if (name == "col_length")
        return columnLength(argText(args, 0), argText(args, 1));
    // An unknown database gives NULL. master is accepted though catalog_ is not asked for it.
    // Listed properties get fixed answers and the rest get NULL.
    if (name == "databasepropertyex") {
        std::string property = toLower(argText(args, 1));
        if (!catalog_.find(argText(args, 0)) && !equalsIgnoreCase(argText(args, 0), "master"))
            return std::monostate {};
        if (property == "status")
            return std::string("ONLINE");
        if (property == "collation")
            return std::string("Chinese_PRC_CI_AS");
        if (property == "updateability")
            return std::string("READ_WRITE");
        if (property == "useraccess")
            return std::string("MULTI_USER");
        if (property == "recovery")
            return std::string("SIMPLE");
        return std::monostate {};
    }
    return std::nullopt;
}

// DB_ID([name]) and DB_NAME(id); master is 1.
Value SessionImpl::databaseIdentity(const std::string& function, const std::vector<Value>& args)
{
    // With no argument DB_ID uses the current database. master is always 1; other names come from
    // catalog_, and an unknown name gives NULL.
    if (function == "db_id") {
        std::string name = args.empty() ? current_ : argText(args, 0);
        if (equalsIgnoreCase(name, "master"))
            return std::int64_t {1};
        auto info = catalog_.find(name);
        return info ? Value {std::int64_t {info->dbid}} : Value {std::monostate {}};
    }
    // The id is compared as text with each database's dbid: an argument of 7 matches dbid 7. No
    // match gives NULL.
    std::string id = argText(args, 0);
    if (id == "1")
        return std::string("master");
    for (const DatabaseInfo& d : catalog_.databases())
        if (std::to_string(d.dbid) == id)
            return d.name;
    return std::monostate {};
}

Value SessionImpl::identityFunction(const std::string& function, const std::string& table)
{
    // Only the part after the last dot names the table, so 'db.dbo.Orders' looks up Orders. It is
    // looked up in the temp schema for temp tables and in the current schema otherwise.
    std::string name
        = table.substr(table.rfind('.') == std::string::npos ? 0 : table.rfind('.') + 1);
    std::string schema;
    try {
        schema = isTempTable(name) ? std::string(kTempSchema) : schemaFor("");
    } catch (const SqlError&) {
        // If the schema cannot be found, the answer is NULL instead of an error.
        return std::monostate {};
    }
    auto spec = identityOf(schema, name);
    if (!spec)
        return std::monostate {};
    if (function == "ident_seed")
        return spec->seed;
    if (function == "ident_incr")
        return spec->increment;
    // IDENT_CURRENT gives the last value given, or the seed while none has been given yet.
    return spec->last ? *spec->last : spec->seed;
}

Value SessionImpl::columnLength(const std::string& table, const std::string& column)
{
    // Takes the name after the last dot, as identityFunction does, but lets an error from
    // schemaFor through. Answers the column's maxLength, or NULL when there is no such column.
    std::string name
        = table.substr(table.rfind('.') == std::string::npos ? 0 : table.rfind('.') + 1);
    std::string schema = isTempTable(name) ? std::string(kTempSchema) : schemaFor("");
    for (const auto& [columnName, type] : columnsOf(schema, name))
        if (equalsIgnoreCase(columnName, column) && type)
            return std::int64_t {columnOfType(columnName, *type).maxLength};
    return std::monostate {};
}

}  // namespace sqlengine
