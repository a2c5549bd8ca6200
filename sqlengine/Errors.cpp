/*
 * Keeps a compile-time table of error numbers, each with a severity, an Abort value and a message
 * text that may hold %1 to %9 placeholders, and builds SqlError values from it. The table must
 * stay in strictly increasing number order, which a static_assert checks at build time, because
 * errorInfo finds entries by binary search. sqlError looks up an Err value, fills the placeholders
 * in its text from the arguments and takes the table's severity. sqlErrorByNumber keeps the
 * caller's text and takes only the severity, and abortOf gives the Abort value. Numbers missing
 * from the table fall back to severity 16 and Abort::Batch.
 */
#include "sqlengine/Errors.h"

#include <algorithm>
#include <iterator>

namespace sqlengine {
namespace {

// Sorted by number; one severity, one text and one way of ending per number.
// clang-format off
constexpr ErrorInfo kErrors[] = {
    {17, 16, Abort::Batch, "SQL Server does not exist or access denied."},
    {102, 15, Abort::Batch, "Incorrect syntax near '%1'."},
    {103, 15, Abort::Batch, "The identifier that starts with '%1' is too long. Maximum length is "
     "128."},
    {104, 16, Abort::Batch, "ORDER BY items must appear in the select list if the statement "
     "contains a UNION, INTERSECT or EXCEPT operator."},
    {105, 15, Abort::Batch, "Unclosed quotation mark after the character string '%1'."},
    {108, 15, Abort::Batch, "The ORDER BY position number %1 is out of range of the number of "
     "items in the select list."},
    {109, 15, Abort::Batch, "There are more columns in the INSERT statement than values specified "
     "in the VALUES clause. The number of values in the VALUES clause must match the number of "
     "columns specified in the INSERT statement."},
    {110, 15, Abort::Batch, "There are fewer columns in the INSERT statement than values "
     "specified in the VALUES clause. The number of values in the VALUES clause must match the "
     "number of columns specified in the INSERT statement."},
    {111, 15, Abort::Batch, "'%1' must be the first statement in a query batch."},
    {113, 15, Abort::Batch, "Missing end comment mark '*/'."},
    {116, 16, Abort::Batch, "Only one expression can be specified in the select list when the "
     "subquery is not introduced with EXISTS."},
    {120, 15, Abort::Batch, "The select list for the INSERT statement contains fewer items than "
     "the insert list. The number of SELECT values must match the number of INSERT columns."},
    {121, 15, Abort::Batch, "The select list for the INSERT statement contains more items than "
     "the insert list. The number of SELECT values must match the number of INSERT columns."},
    {128, 15, Abort::Batch, "The name \"%1\" is not permitted in this context. Valid expressions "
     "are constants, constant expressions, and (in some contexts) variables. Column names are "
     "not permitted."},
    {134, 15, Abort::Batch, "The variable name '%1' has already been declared. Variable names "
     "must be unique within a query batch or stored procedure."},
    {137, 15, Abort::Batch, "Must declare the scalar variable \"%1\"."},
    {141, 15, Abort::Batch, "A SELECT statement that assigns a value to a variable must not be "
     "combined with data-retrieval operations."},
    {147, 15, Abort::Batch, "An aggregate may not appear in the WHERE clause unless it is in a "
     "subquery contained in a HAVING clause or a select list, and the column being aggregated is "
     "an outer reference."},
    {156, 15, Abort::Batch, "Incorrect syntax near the keyword '%1'."},
    {174, 15, Abort::Batch, "The %1 function requires %2 argument(s)."},
    {178, 15, Abort::Batch, "A RETURN statement with a return value cannot be used in this "
     "context."},
    {191, 15, Abort::Batch, "Some part of your SQL statement is nested too deeply. Rewrite the "
     "query or break it up into smaller queries."},
    {195, 15, Abort::Batch, "'%1' is not a recognized built-in function name."},
    {201, 16, Abort::Statement, "Procedure or function '%1' expects parameter '%2', which was "
     "not supplied."},
    {205, 16, Abort::Batch, "All queries combined using a UNION, INTERSECT or EXCEPT operator "
     "must have an equal number of expressions in their target lists."},
    {207, 16, Abort::Batch, "Invalid column name '%1'."},
    {208, 16, Abort::Batch, "Invalid object name '%1'."},
    {209, 16, Abort::Batch, "Ambiguous column name '%1'."},
    {213, 16, Abort::Batch, "Column name or number of supplied values does not match table "
     "definition."},
    {217, 16, Abort::Batch, "Maximum stored procedure, function, trigger, or view nesting level "
     "exceeded (limit 32)."},
    {219, 16, Abort::Statement, "The type '%1' already exists, or you do not have permission to "
     "create it."},
    {226, 16, Abort::Statement, "%1 statement not allowed within multi-statement transaction."},
    {241, 16, Abort::Transaction, "Conversion failed when converting datetime from character "
     "string."},
    {243, 16, Abort::Batch, "Type %1 is not a defined system type."},
    {245, 16, Abort::Transaction, "Conversion failed when converting the %1 value '%2' to data "
     "type %3."},
    {266, 16, Abort::Statement, "Transaction count after EXECUTE indicates a mismatching number "
     "of BEGIN and COMMIT statements. Previous count = %1, current count = %2."},
    {515, 16, Abort::Statement, "Cannot insert the value NULL into column '%1', table '%2'; "
     "column does not allow nulls. %3 fails."},
    {529, 16, Abort::Batch, "Explicit conversion from data type %1 to %2 is not allowed."},
    {536, 16, Abort::Statement, "Invalid length parameter passed to the %1 function."},
    {537, 16, Abort::Statement, "Invalid length parameter passed to the LEFT or SUBSTRING "
     "function."},
    {544, 16, Abort::Statement, "Cannot insert explicit value for identity column in table '%1' "
     "when IDENTITY_INSERT is set to OFF."},
    {545, 16, Abort::Statement, "Explicit value must be specified for identity column in table "
     "'%1' either when IDENTITY_INSERT is set to ON or when a replication user is inserting into "
     "a NOT FOR REPLICATION identity column."},
    {701, 17, Abort::Transaction, "There is insufficient system memory to run this query."},
    {823, 24, Abort::Transaction, "The operating system returned an error to SQL Server: %1."},
    {824, 24, Abort::Transaction, "SQL Server detected a logical consistency-based I/O error: %1."},
    {911, 16, Abort::Batch, "Database '%1' does not exist. Make sure that the name is entered "
     "correctly."},
    {945, 14, Abort::Batch, "Database '%1' cannot be opened due to inaccessible files or "
     "insufficient memory or disk space."},
    {952, 16, Abort::Statement, "Database '%1' is in transition. Try the statement later."},
    {1038, 15, Abort::Batch, "An object or column name is missing or empty. For SELECT INTO "
     "statements, verify each column has a name. For other statements, look for empty alias "
     "names. Aliases defined as \"\" or [] are not allowed. Change the alias to a valid name."},
    {1088, 16, Abort::Statement, "Cannot find the object \"%1\" because it does not exist or you "
     "do not have permissions."},
    {1105, 17, Abort::Transaction, "Could not allocate space for object '%1' in database '%2' "
     "because the 'PRIMARY' filegroup is full."},
    {1222, 16, Abort::Statement, "Lock request time out period exceeded."},
    {1801, 16, Abort::Statement, "Database '%1' already exists. Choose a different database name."},
    {1828, 16, Abort::Statement, "The logical file name \"%1\" is already in use. Choose a "
     "different name."},
    {1834, 16, Abort::Statement, "The file '%1' cannot be overwritten.  It is being used by "
     "database '%2'."},
    {1913, 16, Abort::Statement, "The operation failed because an index or statistics with name "
     "'%1' already exists on table '%2'."},
    {2601, 14, Abort::Statement, "Cannot insert duplicate key row in object '%1' with unique "
     "index '%2'."},
    {2627, 14, Abort::Statement, "Violation of %1 constraint '%2'. Cannot insert duplicate key in "
     "object '%3'."},
    {2705, 16, Abort::Statement, "Column names in each table must be unique. Column name '%1' in "
     "table '%2' is specified more than once."},
    {2714, 16, Abort::Statement, "There is already an object named '%1' in the database."},
    {2715, 16, Abort::Batch, "Column, parameter, or variable #%1: Cannot find data type %2."},
    {2741, 16, Abort::Statement, "SET DATEFORMAT date order '%1' is not supported."},
    {2744, 16, Abort::Batch, "Multiple identity columns specified for table '%1'. Only one "
     "identity column per table is allowed."},
    {2749, 16, Abort::Batch, "Identity column '%1' must be of data type int, bigint, smallint, "
     "tinyint, or decimal or numeric with a scale of 0, and constrained to be nonnullable."},
    {2812, 16, Abort::Batch, "Could not find stored procedure '%1'."},
    {3013, 16, Abort::Statement, "%1 is terminating abnormally."},
    {3101, 16, Abort::Statement, "Exclusive access could not be obtained because the database is "
     "in use."},
    {3108, 16, Abort::Statement, "To restore the master database, the server must be running in "
     "single-user mode."},
    {3142, 16, Abort::Statement, "File \"%1\" cannot be restored over the existing \"%2\". "
     "Reissue the RESTORE statement using WITH REPLACE to overwrite pre-existing files, or WITH "
     "MOVE to identify an alternate file location."},
    {3154, 16, Abort::Statement, "The backup set holds a backup of a database other than the "
     "existing '%1' database."},
    {3156, 16, Abort::Statement, "File '%1' cannot be restored to '%2'. Use WITH MOVE to identify "
     "a valid location for the file."},
    {3201, 16, Abort::Statement, "Cannot open backup device '%1'. Operating system error %2."},
    {3202, 16, Abort::Statement, "Write on \"%1\" failed: %2"},
    {3234, 16, Abort::Statement, "Logical file '%1' is not part of database '%2'. Use RESTORE "
     "FILELISTONLY to list the logical file names."},
    {3241, 16, Abort::Statement, "The media family on device '%1' is incorrectly formed. SQL "
     "Server cannot process this media family."},
    {3617, 25, Abort::Batch, "The query was cancelled."},
    {3701, 11, Abort::Statement, "Cannot drop the %1 '%2', because it does not exist or you do "
     "not have permission."},
    {3702, 16, Abort::Statement, "Cannot drop database \"%1\" because it is currently in use."},
    {3708, 16, Abort::Statement, "Cannot drop the database '%1' because it is a system database."},
    {3902, 16, Abort::Statement, "The COMMIT TRANSACTION request has no corresponding BEGIN "
     "TRANSACTION."},
    {3903, 16, Abort::Statement, "The ROLLBACK TRANSACTION request has no corresponding BEGIN "
     "TRANSACTION."},
    {4060, 11, Abort::Batch, "Cannot open database \"%1\" requested by the login. The login "
     "failed."},
    {5041, 16, Abort::Statement, "MODIFY FILE failed. File '%1' does not exist."},
    {5105, 16, Abort::Statement, "A file activation error occurred. The physical file name '%1' "
     "may be incorrect. Diagnose and correct additional errors, and retry the operation."},
    {5120, 16, Abort::Statement, "Unable to open the physical file \"%1\". Operating system error "
     "%2: \"%3\"."},
    {5133, 16, Abort::Statement, "Directory lookup for the file \"%1\" failed with the operating "
     "system error %2."},
    {5170, 16, Abort::Statement, "Cannot create file '%1' because it already exists. Change the "
     "file path or the file name, and retry the operation."},
    {8003, 16, Abort::Batch, "The incoming request has too many parameters."},
    {8106, 16, Abort::Statement, "Table '%1' does not have the identity property. Cannot "
     "perform SET operation."},
    {8107, 16, Abort::Statement, "IDENTITY_INSERT is already ON for table '%1'. Cannot perform "
     "SET operation for table '%2'."},
    {8111, 16, Abort::Statement, "Cannot define PRIMARY KEY constraint on nullable column in "
     "table '%1'."},
    {8114, 16, Abort::Transaction, "Error converting data type %1 to %2."},
    {8115, 16, Abort::Statement, "Arithmetic overflow error converting %1 to data type %2."},
    {8116, 16, Abort::Batch, "Argument data type %1 is invalid for argument %2 of %3 function."},
    {8117, 16, Abort::Batch, "Operand data type %1 is invalid for %2 operator."},
    {8134, 16, Abort::Statement, "Divide by zero error encountered."},
    {8144, 16, Abort::Statement, "Procedure or function %1 has too many arguments specified."},
    {8145, 16, Abort::Statement, "%1 is not a parameter for procedure %2."},
    {8152, 16, Abort::Statement, "String or binary data would be truncated."},
    {8169, 16, Abort::Transaction, "Conversion failed when converting from a character string "
     "to uniqueidentifier."},
    {10709, 16, Abort::Batch, "The number of columns for each row in a table value constructor "
     "must be the same."},
    {10741, 15, Abort::Batch, "A TOP can not be used in the same query or sub-query as a OFFSET."},
    {15010, 16, Abort::Statement, "The database '%1' does not exist. Supply a valid database "
     "name. To see available databases, use sys.databases."},
    {15116, 16, Abort::Statement, "Password validation failed. The password does not meet the "
     "operating system policy requirements because it is too short."},
    {15151, 16, Abort::Statement, "Cannot alter the login '%1', because it does not exist or you "
     "do not have permission."},
    {18456, 14, Abort::Batch, "Login failed for user '%1'."},
    {40000, 16, Abort::Batch, "Not supported by this engine: %1."},
    {50000, 16, Abort::Batch, "%1"},
};
// clang-format on

constexpr bool sortedByNumber()
{
    // Compares each entry with the one before it; a repeated number counts as out of order too,
    // since lower_bound would only ever return the first of two equal entries.
    for (std::size_t i = 1; i < std::size(kErrors); ++i)
        if (kErrors[i - 1].number >= kErrors[i].number)
            return false;
    return true;
}
// Evaluated during compilation, so an entry inserted out of place or a duplicated number stops the
// build instead of making lookups miss at run time.
static_assert(sortedByNumber(), "the error table is searched by number");

// Copies text character by character, replacing each % followed by a digit 1 to 9 with the
// argument at that position, counting from 1; all other characters pass through unchanged.
std::string fill(const char* text, std::initializer_list<std::string_view> args)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Reading p[1] stays in bounds: when *p is '%' the next character is at worst the
        // terminator, which fails the digit test. Only single digits are placeholders, so "%10" is
        // argument 1 followed by a literal 0, and "%0" is copied as it is.
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            std::size_t index = static_cast<std::size_t>(p[1] - '1');
            // A placeholder with no matching argument is dropped: "Invalid column name '%1'."
            // filled with no arguments gives "Invalid column name ''.".
            if (index < args.size())
                out += *(args.begin() + index);
            // Skips the digit so it is not copied after the argument; the loop's own increment
            // then moves past it.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// Binary search over the sorted table; the answer points into the static table and so stays valid
// for the whole run, or is null when the number has no entry. Example: 100 lands on the entry for
// 102, whose number differs, so the result is null.
const ErrorInfo* errorInfo(int number)
{
    // The comparator takes the table entry first and the searched number second, the argument
    // order lower_bound passes.
    auto it = std::lower_bound(std::begin(kErrors), std::end(kErrors), number,
                               [](const ErrorInfo& e, int n) { return e.number < n; });
    // lower_bound yields the first entry whose number is not below the one sought; it is a hit
    // only when that entry exists and its number is equal.
    return it != std::end(kErrors) && it->number == number ? &*it : nullptr;
}

// Gives the Abort value recorded for the number in the table.
Abort abortOf(int number)
{
    const ErrorInfo* info = errorInfo(number);
    // Numbers without an entry are given Abort::Batch.
    return info ? info->abort : Abort::Batch;
}

// Builds the exception for a catalogued error, using the Err value's integer as the error number.
SqlError sqlError(Err id, std::initializer_list<std::string_view> args)
{
    const ErrorInfo* info = errorInfo(static_cast<int>(id));
    // An Err with no table entry still yields an error with its number, but with an empty message,
    // severity 16 and no placeholders filled.
    if (!info)
        return SqlError(static_cast<int>(id), "", 16);
    // Placeholders %1, %2 and on are filled from args in order: an Err numbered 208 with argument
    // "dbo.t" gives "Invalid object name 'dbo.t'." at severity 16, and the state keeps SqlError's
    // default of 1.
    return SqlError(info->number, fill(info->text, args), info->severity);
}

// For messages whose text is already complete; only the severity is taken from the table.
SqlError sqlErrorByNumber(int number, const std::string& text)
{
    const ErrorInfo* info = errorInfo(number);
    // The text is used as given, with no placeholder filling; numbers without an entry get
    // severity 16, and the state keeps SqlError's default of 1.
    return SqlError(number, text, info ? info->severity : 16);
}

}  // namespace sqlengine
