// SELECT ... INTO T: a new table with the query's columns, their types as the query describes
// them, and then its rows; one statement, so a failure leaves no table behind.
#include "sqlengine/Errors.h"
#include "sqlengine/ResultColumns.h"
#include "sqlengine/SessionImpl.h"

namespace sqlengine {

namespace {

// The declared type a result column takes in the new table.
TypeName declaredType(const ColumnInfo& c)
{
    TypeName t;
    t.name = serverTypeName(c.type);
    switch (c.type) {
    case ServerType::Char:
    case ServerType::VarChar:
    case ServerType::Binary:
    case ServerType::VarBinary:
        // A negative maxLength is declared as length -2; any other value is kept as it is.
        t.length = c.maxLength < 0 ? -2 : c.maxLength;
        break;
    case ServerType::NChar:
    case ServerType::NVarChar:
        // maxLength is halved for these types: 200 gives a declared length of 100.
        t.length = c.maxLength < 0 ? -2 : c.maxLength / 2;
        break;
    case ServerType::Decimal:
    case ServerType::Numeric:
        // Precision travels in the length field, beside the scale.
        t.length = c.precision;
        t.scale = c.scale;
        break;
    default:
        break;
    }
    return t;
}

}  // namespace

void SessionImpl::runSelectInto(const Statement& s)
{
    const Select& sel = *s.select;
    const ObjectName& target = *sel.into;
    Translator t(*this);
    SqlText query = t.select(sel);
    std::vector<ColumnInfo> columns;
    {
        // The probe is prepared only to describe the columns, and the block ends it before the
        // table is created.
        SqliteStatement probe = link_.prepare(query.sql);
        columns = describeColumns(probe.get(), t.resultTypes(sel), nullptr,
                                  &SessionImpl::databaseOfSchema, this);
    }
    Statement create(StatementKind::CreateTable);
    create.target = target;
    for (const ColumnInfo& c : columns) {
        // An unnamed result column fails the statement before the savepoint, so nothing has been
        // created yet.
        if (c.name.empty())
            throw sqlError(Err::EmptyName);
        ColumnDef d;
        d.name = c.name;
        d.type = declaredType(c);
        d.nullable = c.nullable;
        create.columnDefs.push_back(std::move(d));
    }
    ErrorContext context = contextFor(target);
    std::string schema
        = isTempTable(target.name) ? std::string(kTempSchema) : schemaFor(target.database);
    // The copy keeps everything the query carries besides its SQL, which gains the INSERT prefix.
    SqlText insert = query;
    insert.sql = "INSERT INTO " + quoteIdentifier(schema) + "." + quoteIdentifier(target.name) + " "
                 + query.sql;
    // A savepoint works whether or not a transaction is open, and undoing it removes both the
    // table and any rows inserted.
    link_.exec("SAVEPOINT select_into");
    try {
        runCreateTable(create);
        rowCount_ = runSql(insert, nullptr, context);
        link_.exec("RELEASE select_into");
    } catch (...) {
        // ROLLBACK TO leaves the savepoint in place, so it is released before the error is
        // rethrown.
        link_.exec("ROLLBACK TO select_into");
        link_.exec("RELEASE select_into");
        throw;
    }
    statementDone_.command = DoneCommand::Select;
    // Under NOCOUNT the done reports no count, though rowCount_ still holds it.
    statementDone_.hasCount = !nocount_;
    statementDone_.count = rowCount_;
}

}  // namespace sqlengine
