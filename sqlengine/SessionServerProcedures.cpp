// The procedures drivers and tools call about the server: sp_datatype_info, sp_helpdb and
// sp_who, with the columns and order SQL Server documents.
#include "sqlengine/CatalogColumns.h"
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/SessionImpl.h"
#include "sqlengine/SqlTypes.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace sqlengine {

namespace {

// The SQL NULL that every optional column falls back to.
const Value kNull {std::monostate {}};

Value number(std::int64_t v)
{
    return v;
}

// Gives v, or NULL when present is false. The scale columns treat a negative stored scale as
// absent.
Value orNull(std::int64_t v, bool present)
{
    return present ? Value {v} : kNull;
}

// One row of sp_datatype_info: a type the engine keeps, by ODBC data type.
struct DataTypeInfo {
    const char* name;
    // Reported as DATA_TYPE, except that code 11 becomes 93 under ODBC 3. The @data_type filter
    // compares the reported value.
    std::int64_t odbc;
    std::int64_t precision;
    const char* prefix;  // nullptr: NULL
    const char* suffix;
    const char* createParams;
    // Also makes NULLABLE 0, and sets AUTO_INCREMENT on numeric rows.
    bool autoIncrement;
    bool hasSign;  // UNSIGNED_ATTRIBUTE 0; NULL for non-numbers
    std::int64_t searchable;
    bool money;
    int minScale;  // -1: NULL
    int maxScale;
    // A nonzero radix marks a numeric row, which then reports UNSIGNED_ATTRIBUTE 0 and a non-null
    // AUTO_INCREMENT.
    std::int64_t radix;  // 0: NULL
    // Sent as USERTYPE; the value 18 also makes NULLABLE 0.
    std::int64_t userType;
};

// Rows go out in this order, ascending by ODBC code. The filter only drops rows and never reorders
// them.
const DataTypeInfo kDataTypes[] = {
    {"uniqueidentifier", -11, 36, "'", "'", nullptr, false, false, 2, false, -1, -1, 0, 0},
    {"ntext", -10, 1073741823, "N'", "'", nullptr, false, false, 1, false, -1, -1, 0, 0},
    {"nvarchar", -9, 4000, "N'", "'", "max length", false, false, 3, false, -1, -1, 0, 0},
    {"sysname", -9, 128, "N'", "'", nullptr, false, false, 3, false, -1, -1, 0, 18},
    {"nchar", -8, 4000, "N'", "'", "length", false, false, 3, false, -1, -1, 0, 0},
    {"bit", -7, 1, nullptr, nullptr, nullptr, false, false, 2, false, 0, 0, 0, 16},
    {"tinyint", -6, 3, nullptr, nullptr, nullptr, false, true, 2, false, 0, 0, 10, 5},
    {"tinyint identity", -6, 3, nullptr, nullptr, nullptr, true, true, 2, false, 0, 0, 10, 5},
    {"bigint", -5, 19, nullptr, nullptr, nullptr, false, true, 2, false, 0, 0, 10, 0},
    {"bigint identity", -5, 19, nullptr, nullptr, nullptr, true, true, 2, false, 0, 0, 10, 0},
    {"image", -4, 2147483647, "0x", nullptr, nullptr, false, false, 0, false, -1, -1, 0, 20},
    {"varbinary", -3, 8000, "0x", nullptr, "max length", false, false, 2, false, -1, -1, 0, 4},
    {"binary", -2, 8000, "0x", nullptr, "length", false, false, 2, false, -1, -1, 0, 3},
    {"text", -1, 2147483647, "'", "'", nullptr, false, false, 1, false, -1, -1, 0, 19},
    {"char", 1, 8000, "'", "'", "length", false, false, 3, false, -1, -1, 0, 1},
    {"numeric", 2, 38, nullptr, nullptr, "precision,scale", false, true, 2, false, 0, 38, 10, 10},
    {"numeric() identity", 2, 38, nullptr, nullptr, "precision", true, true, 2, false, 0, 0, 10,
     10},
    {"decimal", 3, 38, nullptr, nullptr, "precision,scale", false, true, 2, false, 0, 38, 10, 24},
    {"money", 3, 19, "$", nullptr, nullptr, false, true, 2, true, 4, 4, 10, 11},
    {"smallmoney", 3, 10, "$", nullptr, nullptr, false, true, 2, true, 4, 4, 10, 21},
    {"decimal() identity", 3, 38, nullptr, nullptr, "precision", true, true, 2, false, 0, 0, 10,
     24},
    {"int", 4, 10, nullptr, nullptr, nullptr, false, true, 2, false, 0, 0, 10, 7},
    {"int identity", 4, 10, nullptr, nullptr, nullptr, true, true, 2, false, 0, 0, 10, 7},
    {"smallint", 5, 5, nullptr, nullptr, nullptr, false, true, 2, false, 0, 0, 10, 6},
    {"smallint identity", 5, 5, nullptr, nullptr, nullptr, true, true, 2, false, 0, 0, 10, 6},
    {"float", 6, 53, nullptr, nullptr, nullptr, false, true, 2, false, -1, -1, 2, 8},
    {"real", 7, 24, nullptr, nullptr, nullptr, false, true, 2, false, -1, -1, 2, 23},
    {"datetime", 11, 23, "'", "'", nullptr, false, false, 3, false, 3, 3, 0, 12},
    {"smalldatetime", 11, 16, "'", "'", nullptr, false, false, 3, false, 0, 0, 0, 22},
    {"varchar", 12, 8000, "'", "'", "max length", false, false, 3, false, -1, -1, 0, 2},
};

// A null pointer in the table becomes SQL NULL.
Value text(const char* s)
{
    return s ? Value {std::string(s)} : kNull;
}

std::vector<Value> dataTypeRow(const DataTypeInfo& t, bool odbc3)
{
    // Dates are the rows with code 11; numbers are the rows with a radix.
    bool date = t.odbc == 11;
    bool numeric = t.radix != 0;
    // With @ODBCVer 3 the date rows report 93, both as DATA_TYPE and as the value the filter
    // matches.
    std::int64_t odbc = date && odbc3 ? 93 : t.odbc;
    std::string local = t.name;
    // Twenty values in the column order spDatatypeInfo declares. LOCAL_TYPE_NAME repeats TYPE_NAME
    // and CASE_SENSITIVE is always 0. SQL_DATA_TYPE is 9 for dates and DATA_TYPE otherwise,
    // SQL_DATETIME_SUB is 3 only for dates, and INTERVAL_PRECISION is always NULL.
    return {std::string(t.name),
            odbc,
            t.precision,
            text(t.prefix),
            text(t.suffix),
            text(t.createParams),
            number(t.autoIncrement || t.userType == 18 ? 0 : 1),
            number(0),
            number(t.searchable),
            numeric ? number(0) : kNull,
            number(t.money ? 1 : 0),
            numeric ? number(t.autoIncrement ? 1 : 0) : kNull,
            local,
            orNull(t.minScale, t.minScale >= 0),
            orNull(t.maxScale, t.maxScale >= 0),
            date ? number(9) : odbc,
            date ? number(3) : kNull,
            orNull(t.radix, numeric),
            kNull,
            number(t.userType)};
}

// "  2.00 MB": the size of a database's file as sp_helpdb shows it.
std::string sizeText(const std::string& path)
{
    std::error_code ec;
    // A file that cannot be read reports 0.00 instead of failing the procedure.
    auto bytes = std::filesystem::file_size(path, ec);
    char buf[32];
    // The size is the byte count over 1048576, padded to ten characters. For example, 3145728
    // bytes prints as six spaces, then 3.00, then MB.
    std::snprintf(buf, sizeof buf, "%10.2f MB", ec ? 0.0 : static_cast<double>(bytes) / 1048576.0);
    return buf;
}

// "Mar  1 2024" from "2024-03-01 ...".
std::string createdText(const std::string& crdate)
{
    static const char* months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Text too short to hold a year, month and day is shown as stored.
    if (crdate.size() < 10)
        return crdate;
    // The month comes from characters 5-6, the day from 8-9 and the year from 0-3, so the day
    // keeps both its digits.
    int month = std::stoi(crdate.substr(5, 2));
    // A month outside 1..12 would index past the names, so the text is shown as stored.
    if (month < 1 || month > 12)
        return crdate;
    return std::string(months[month - 1]) + " " + crdate.substr(8, 2) + " " + crdate.substr(0, 4);
}

}  // namespace

void SessionImpl::spDatatypeInfo(const Statement& call)
{
    auto args = systemArguments(call, {"@data_type", "@ODBCVer"});
    // The ODBC 3 form is used only when @ODBCVer reads exactly 3. NULL or any other value keeps
    // the older codes.
    bool odbc3 = !isNull(args[1]) && valueText(args[1]) == "3";
    // A NULL @data_type becomes 0, which keeps every row; a given value is converted to int first.
    Value wantedType = isNull(args[0]) ? Value {std::int64_t {0}}
                                       : convertValue(args[0], makeType(TypeClass::Integer, "int"));
    std::int64_t wanted = std::get<std::int64_t>(wantedType);
    std::vector<std::vector<Value>> rows;
    for (const DataTypeInfo& t : kDataTypes) {
        std::vector<Value> row = dataTypeRow(t, odbc3);
        // The filter matches the code as reported, so under ODBC 3 the date rows answer to 93
        // rather than 11.
        if (wanted == 0 || std::get<std::int64_t>(row[1]) == wanted)
            rows.push_back(std::move(row));
    }
    // The columns must be listed in dataTypeRow's order, since rows are matched to columns by
    // position.
    sendResultSet({sysname("TYPE_NAME"),
                   typed("DATA_TYPE", "smallint", -1, false),
                   typed("PRECISION", "int"),
                   typed("LITERAL_PREFIX", "varchar", 32),
                   typed("LITERAL_SUFFIX", "varchar", 32),
                   typed("CREATE_PARAMS", "varchar", 32),
                   typed("NULLABLE", "smallint", -1, false),
                   typed("CASE_SENSITIVE", "smallint", -1, false),
                   typed("SEARCHABLE", "smallint", -1, false),
                   typed("UNSIGNED_ATTRIBUTE", "smallint"),
                   typed("MONEY", "smallint", -1, false),
                   typed("AUTO_INCREMENT", "smallint"),
                   sysname("LOCAL_TYPE_NAME", true),
                   typed("MINIMUM_SCALE", "smallint"),
                   typed("MAXIMUM_SCALE", "smallint"),
                   typed("SQL_DATA_TYPE", "smallint", -1, false),
                   typed("SQL_DATETIME_SUB", "smallint"),
                   typed("NUM_PREC_RADIX", "int"),
                   typed("INTERVAL_PRECISION", "smallint"),
                   typed("USERTYPE", "smallint")},
                  rows);
}

// Every database, or the one named with its files as a second result set; 15010 when absent.
void SessionImpl::spHelpdb(const Statement& call)
{
    auto args = systemArguments(call, {"@dbname"});
    // No name, whether NULL or empty, means every database and a single result set.
    std::string wanted = isNull(args[0]) ? std::string() : valueText(args[0]);
    std::vector<std::vector<Value>> rows;
    std::vector<DatabaseInfo> found;
    for (const DatabaseInfo& d : catalog_.databases()) {
        // Names match without regard to case.
        if (!wanted.empty() && !equalsIgnoreCase(d.name, wanted))
            continue;
        found.push_back(d);
        // Only the name, file size, dbid and creation date come from the catalog. The owner,
        // status text and compatibility level are the same for each database.
        rows.push_back({d.name, sizeText(d.fileName), std::string("sa"), number(d.dbid),
                        createdText(d.crdate),
                        std::string("Status=ONLINE, Updateability=READ_WRITE, "
                                    "UserAccess=MULTI_USER, Recovery=SIMPLE, Version=539, "
                                    "Collation=Chinese_PRC_CI_AS, SQLSortOrder=0"),
                        number(80)});
    }
    // This is raised before anything is sent, so an unknown name yields no result set.
    if (!wanted.empty() && found.empty())
        throw sqlError(Err::NoSuchDatabaseToHelp, {wanted});
    sendResultSet({sysname("name"), typed("db_size", "nvarchar", 13), sysname("owner", true),
                   typed("dbid", "smallint", -1, false), typed("created", "nvarchar", 11),
                   typed("status", "nvarchar", 600), typed("compatibility_level", "tinyint")},
                  rows);
    // The file listing is given only when a name was asked for.
    if (wanted.empty())
        return;
    // This is the first database matched; found cannot be empty here.
    const DatabaseInfo& d = found.front();
    std::string size = sizeText(d.fileName);
    // Reads the MB text back, skipping leading spaces, and truncates its KB value. For example,
    // 2.50 MB gives 2560 KB, so the size is only as exact as the two decimals.
    std::string kb = std::to_string(static_cast<long long>(std::stod(size) * 1024)) + " KB";
    // One row for the data file, with fileid 1 and a fixed filegroup, growth and limits.
    sendResultSet({typed("name", "nchar", 128), typed("fileid", "smallint", -1, false),
                   typed("filename", "nchar", 260), typed("filegroup", "nvarchar", 128),
                   typed("size", "nvarchar", 18), typed("maxsize", "nvarchar", 18),
                   typed("growth", "nvarchar", 18), typed("usage", "varchar", 9)},
                  {{d.dataLogicalName, number(1), d.fileName, std::string("PRIMARY"), kb,
                    std::string("Unlimited"), std::string("10%"), std::string("data only")}});
}

// This session, as the one user process the caller can see.
void SessionImpl::spWho(const Statement& call)
{
    auto args = systemArguments(call, {"@loginame"});
    std::vector<std::vector<Value>> rows;
    // NULL and an empty name both mean no filter.
    std::string login = isNull(args[0]) ? std::string() : valueText(args[0]);
    // The buffer is zero-filled and passed to gethostname one byte short, so the name stays
    // terminated even if it is cut.
    char host[256] = {};
    // On failure the host name is left empty rather than ending the call.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    // The one row appears for no filter, for sa or active in any case, or for exactly the spid 51
    // it reports. Any other filter gives an empty set.
    if (login.empty() || equalsIgnoreCase(login, "sa") || equalsIgnoreCase(login, "active")
        || login == "51")
        rows.push_back({number(51), number(0), std::string("runnable"), std::string("sa"),
                        std::string(host), std::string("0    "), current_, std::string("SELECT"),
                        number(0)});
    // The header is sent even when no row matched.
    sendResultSet({typed("spid", "smallint", -1, false), typed("ecid", "smallint", -1, false),
                   typed("status", "nchar", 30, false), typed("loginame", "nchar", 128),
                   typed("hostname", "nchar", 128, false), typed("blk", "char", 5),
                   typed("dbname", "nchar", 128), typed("cmd", "nchar", 16, false),
                   typed("request_id", "int", -1, false)},
                  rows);
}

}  // namespace sqlengine
