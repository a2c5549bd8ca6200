// Identity columns: each database keeps, in _qmx_identity, the identity column of each table with
// its seed, increment and last value given; inserts take their values from there.
#include "sqlengine/Errors.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/SessionImpl.h"

namespace sqlengine {

namespace {

std::string identityTable(const std::string& schema)
{
    return quoteIdentifier(schema) + "._qmx_identity";
}

}  // namespace

std::optional<IdentitySpec> SessionImpl::identityOf(const std::string& schema,
                                                    const std::string& table)
{
    // The cache key is the lowercased schema.table, so DBO and Orders give dbo.orders. The schema
    // cookie is checked before the cache is read.
    std::string schemaKey = toLower(schema);
    checkSchemaCookie(schemaKey, schema);
    std::string key = schemaKey + "." + toLower(table);
    auto cached = identityCache_.find(key);
    std::optional<IdentitySpec> spec;
    if (cached != identityCache_.end()) {
        spec = cached->second;
    } else {
        std::optional<SqliteStatement> read;
        try {
            read.emplace(link_.prepare("SELECT col, seed, increment FROM " + identityTable(schema)
                                       + " WHERE tbl = ?1"));
        } catch (const SqlError&) {
            read.reset();  // no identity column was ever made in this database
        }
        if (read) {
            read->bind(1, table);
            if (read->step([&](int rc) { return link_.error(rc, ErrorContext {}); }))
                spec = IdentitySpec {read->text(0), read->integer(1), read->integer(2), {}, false};
        }
        // An answer, even one of no identity, is cached only when the schema's cookie has been
        // checked. A cached absence skips the query next time.
        if (cookieChecked_.count(schemaKey))
            identityCache_[key] = spec;
    }
    if (!spec)
        return spec;
    // last is read on every call, even on a cache hit, because inserts change it; only col, seed
    // and increment are cached.
    SqliteStatement& last
        = link_.cached("SELECT last FROM " + identityTable(schema) + " WHERE tbl = ?1");
    StatementUse use(last);
    last.bind(1, table);
    if (last.step([&](int rc) { return link_.error(rc, ErrorContext {}); })) {
        Value v = last.value(0);
        if (auto* i = std::get_if<std::int64_t>(&v))
            spec->last = *i;
    }
    // insertOn is true only when IDENTITY_INSERT is on for this table in this schema.
    spec->insertOn = identityInsert_ && identityInsert_->first == schemaKey
                     && equalsIgnoreCase(identityInsert_->second, table);
    return spec;
}

void SessionImpl::registerIdentity(const Statement& s, const std::string& schema)
{
    const ColumnDef* identity = nullptr;
    // A CREATE that declares more than one identity column is refused, naming the table.
    for (const ColumnDef& c : s.columnDefs)
        if (c.identity) {
            if (identity)
                throw sqlError(Err::MultipleIdentity, {s.target.name});
            identity = &c;
        }
    if (!identity)
        return;
    // The table is made with the database's first identity column. INSERT OR REPLACE overwrites an
    // earlier entry of the same table and leaves last NULL, so counting starts again from the
    // seed.
    link_.exec("CREATE TABLE IF NOT EXISTS " + identityTable(schema)
               + " (tbl TEXT COLLATE NOCASE PRIMARY KEY, col TEXT NOT NULL, seed INT NOT NULL, "
                 "increment INT NOT NULL, last INT)");
    SqliteStatement add = link_.prepare("INSERT OR REPLACE INTO " + identityTable(schema)
                                        + " (tbl, col, seed, increment) VALUES (?1, ?2, ?3, ?4)");
    add.bind(1, s.target.name)
        .bind(2, identity->name)
        .bind(3, identity->identitySeed)
        .bind(4, identity->identityIncrement);
    add.step([&](int rc) { return link_.error(rc, ErrorContext {}); });
}

void SessionImpl::forgetIdentity(const std::string& schema, const std::string& table)
{
    try {
        SqliteStatement drop
            = link_.prepare("DELETE FROM " + identityTable(schema) + " WHERE tbl = ?1");
        drop.bind(1, table).step();
    } catch (const SqlError&) {
        // no identity column was ever made in this database
    }
    // Dropping a table's entry also turns IDENTITY_INSERT off when it was on for that table.
    if (identityInsert_ && identityInsert_->first == toLower(schema)
        && equalsIgnoreCase(identityInsert_->second, table))
        identityInsert_.reset();
}

// After an insert: the identity's last value moves on, and @@IDENTITY with it.
void SessionImpl::noteIdentity(const IdentityUse& use, const ObjectName& target, std::int64_t rows)
{
    // When no rows were inserted, the last value and @@IDENTITY stay as they were.
    if (rows <= 0)
        return;
    std::string schema
        = isTempTable(target.name) ? std::string(kTempSchema) : schemaFor(target.database);
    std::string table = identityTable(schema);
    if (use.generated) {
        // Generated values ran from use.first in steps of use.increment. First 10, increment 5 and
        // 3 rows give last 20.
        std::int64_t last = use.first + (rows - 1) * use.increment;
        SqliteStatement& set = link_.cached("UPDATE " + table + " SET last = ?1 WHERE tbl = ?2");
        StatementUse u(set);
        set.bind(1, last).bind(2, target.name).step();
        identity_ = last;
        return;
    }
    // Explicit values: the identity goes on from the highest (lowest, counting down).
    std::string column = quoteIdentifier(use.column);
    std::string extreme = use.increment > 0 ? "max" : "min";
    // last becomes the larger of the stored last and the column's highest value, or the smaller of
    // the lowest values when counting down. With no last yet, seed - increment is used so the seed
    // stays next. Seed 1, increment 1, no last and an explicit 100 give max(0, 100) = 100.
    SqliteStatement set = link_.prepare("UPDATE " + table + " SET last = " + extreme
                                        + "(coalesce(last, seed - increment), (SELECT " + extreme
                                        + "(" + column + ") FROM " + quoteIdentifier(schema) + "."
                                        + quoteIdentifier(target.name) + ")) WHERE tbl = ?1");
    set.bind(1, target.name).step();
    // @@IDENTITY takes the stored last after that update.
    SqliteStatement read = link_.prepare("SELECT last FROM " + table + " WHERE tbl = ?1");
    read.bind(1, target.name);
    if (read.step())
        identity_ = read.integer(0);
}

void SessionImpl::setIdentityInsert(const ObjectName& table, bool on)
{
    std::string schema
        = isTempTable(table.name) ? std::string(kTempSchema) : schemaFor(table.database);
    // The table must exist and must have an identity column, checked in that order.
    if (columnsOf(schema, table.name).empty())
        throw sqlError(Err::InvalidObject, {table.name});
    if (!identityOf(schema, table.name))
        throw sqlError(Err::IdentityMissing, {table.name});
    std::string key = toLower(schema);
    // Turning the setting off changes it only when it is on for this table; for any other table
    // nothing happens.
    if (!on) {
        if (identityInsert_ && identityInsert_->first == key
            && equalsIgnoreCase(identityInsert_->second, table.name))
            identityInsert_.reset();
        return;
    }
    // Only one table per session can have IDENTITY_INSERT on. Turning it on again for the same
    // table is allowed.
    if (identityInsert_
        && !(identityInsert_->first == key
             && equalsIgnoreCase(identityInsert_->second, table.name)))
        throw sqlError(Err::IdentityInsertElsewhere, {identityInsert_->second, table.name});
    identityInsert_ = std::make_pair(key, table.name);
}

}  // namespace sqlengine
