/*
 * Each RecordingResolver method forwards to the wrapped resolver and writes the answer down as a
 * TranslationFact, so the translation can later be checked against it. Catalog reads also record
 * the version of the schema they touched, once per schema and version. An identity column, any
 * session function, or a schema whose version cannot be read clears reusable_. columnsOf records
 * no fact of its own and leaves column changes to be covered by the schema version.
 */
#include "sqlengine/TranslationMemo.h"

namespace sqlengine {

using Kind = TranslationFact::Kind;

std::string RecordingResolver::schemaFor(const std::string& database)
{
    std::string schema = inner_.schemaFor(database);
    facts_.push_back({Kind::Schema, database, {}, schema, {}, 0});
    return schema;
}

std::optional<SqlType> RecordingResolver::userType(const std::string& schema,
                                                   const std::string& name)
{
    std::optional<SqlType> type = inner_.userType(schema, name);
    noteVersion(schema);
    facts_.push_back({Kind::UserType, schema, name, {}, type, 0});
    return type;
}

std::string RecordingResolver::currentDatabase() const
{
    std::string name = inner_.currentDatabase();
    // facts_ is mutable so that this const override can still record its answer.
    facts_.push_back({Kind::CurrentDatabase, {}, {}, name, {}, 0});
    return name;
}

std::vector<std::pair<std::string, std::optional<SqlType>>>
RecordingResolver::columnsOf(const std::string& schema, const std::string& table)
{
    auto columns = inner_.columnsOf(schema, table);
    noteVersion(schema);
    return columns;
}

std::optional<IdentitySpec> RecordingResolver::identityOf(const std::string& schema,
                                                          const std::string& table)
{
    std::optional<IdentitySpec> spec = inner_.identityOf(schema, table);
    if (spec)
        reusable_ = false;  // its counter moves with every insert
    noteVersion(schema);
    return spec;
}

int RecordingResolver::dateFirst()
{
    int first = inner_.dateFirst();
    facts_.push_back({Kind::DateFirst, {}, {}, {}, {}, first});
    return first;
}

std::optional<Value> RecordingResolver::sessionFunction(const std::string& name,
                                                        const std::vector<Value>& args)
{
    // A session function's result can change between runs, so any call makes the translation
    // one-off, whatever it returns.
    reusable_ = false;
    return inner_.sessionFunction(name, args);
}

std::optional<SqlType> RecordingResolver::variableType(const std::string& name)
{
    std::optional<SqlType> type = inner_.variableType(name);
    facts_.push_back({Kind::VariableType, name, {}, {}, type, 0});
    return type;
}

void RecordingResolver::noteVersion(const std::string& schema)
{
    std::optional<std::int64_t> version = versionOf_(schema);
    // Without a version nothing could later show that the schema is unchanged, so the translation
    // is not kept.
    if (!version) {
        reusable_ = false;
        return;
    }
    // The scan stops duplicates: reading two tables of one schema at the same version adds a
    // single SchemaVersion fact.
    for (const TranslationFact& f : facts_)
        if (f.kind == Kind::SchemaVersion && f.first == schema && f.number == *version)
            return;
    facts_.push_back({Kind::SchemaVersion, schema, {}, {}, {}, *version});
}

}  // namespace sqlengine
