#pragma once
// What a statement translated to and everything the translation read. Run again (a loop, a
// procedure, a batch of the same shape with other values) while all it read still holds, the
// statement skips the translator and takes its literals' new values into the same parameters.
#include "sqlengine/BatchStream.h"
#include "sqlengine/Translator.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sqlengine {

struct TranslationFact {
    enum class Kind { Schema, UserType, CurrentDatabase, SchemaVersion, DateFirst, VariableType };
    Kind kind;
    std::string first, second;  // the question's arguments
    std::string answer;         // Schema, CurrentDatabase
    std::optional<SqlType> type;
    std::int64_t number = 0;  // SchemaVersion, DateFirst
};

// A query's SQLite statement as it last ran after the schema versions were read: while the
// same preparation has not been prepared again, no schema it reads has changed since, so the
// versions need not be read before each run (reading them costs as much as a point select).
struct CheckedStatement {
    std::uint64_t generation = 0;  // 0: none yet
    int reprepares = 0;
    // The description of its rows, kept when no column's type came from the data.
    std::optional<std::vector<ColumnInfo>> columns;
};

struct TranslationMemo {
    SqlText text;  // params taken from literals are refreshed from their expressions on reuse
    std::vector<std::optional<SqlType>> resultTypes;
    std::vector<Translator::LiteralPin> pins;
    std::vector<TranslationFact> facts;
    bool reusable = false;
    mutable CheckedStatement checked;
};

// Answers the translator from the session and writes each answer down. Answers that depend on
// more than the catalog (identity counters, server functions) make the translation one-off.
class RecordingResolver : public NameResolver {
public:
    using VersionOf = std::function<std::optional<std::int64_t>(const std::string& schema)>;
    RecordingResolver(NameResolver& inner, VersionOf versionOf)
        : inner_(inner),
          versionOf_(std::move(versionOf))
    {
    }

    std::string schemaFor(const std::string& database) override;
    std::optional<SqlType> userType(const std::string& schema, const std::string& name) override;
    std::string currentDatabase() const override;
    std::vector<std::pair<std::string, std::optional<SqlType>>>
    columnsOf(const std::string& schema, const std::string& table) override;
    std::optional<IdentitySpec> identityOf(const std::string& schema,
                                           const std::string& table) override;
    int dateFirst() override;
    std::optional<Value> sessionFunction(const std::string& name,
                                         const std::vector<Value>& args) override;
    std::optional<SqlType> variableType(const std::string& name) override;

    bool reusable() const { return reusable_; }
    std::vector<TranslationFact>& facts() { return facts_; }

private:
    void noteVersion(const std::string& schema);

    NameResolver& inner_;
    VersionOf versionOf_;
    mutable std::vector<TranslationFact> facts_;
    bool reusable_ = true;
};

}  // namespace sqlengine
