// Statements run again skip the translator while everything their translation read still holds.
#include "sqlengine/SessionImpl.h"

namespace sqlengine {

// The resolver answers through this session and reads schema versions with schemaVersion, so the
// facts it records include the cookie each schema had when the statement was translated.
RecordingResolver SessionImpl::recorder()
{
    return RecordingResolver(*this,
                             [this](const std::string& schema) { return schemaVersion(schema); });
}

std::optional<std::int64_t> SessionImpl::schemaVersion(const std::string& schema)
{
    // The key is lower-cased to match schemaCookies_ and cookieChecked_. A version is answered
    // only when this batch has read the schema's cookie and a cookie is stored; otherwise a
    // SchemaVersion fact compares unequal and the memo is not reused.
    std::string key = toLower(schema);
    checkSchemaCookie(key, schema);
    auto it = schemaCookies_.find(key);
    if (!cookieChecked_.count(key) || it == schemaCookies_.end())
        return std::nullopt;
    return it->second;
}

bool SessionImpl::stillHolds(const TranslationMemo& memo, VersionCheck check)
{
    // With AtFirstStep and a nonzero checked generation, SchemaVersion facts are skipped here and
    // proven by SQLite at the query's first step.
    const bool readVersions = !versionsDeferred(memo, check);
    using Kind = TranslationFact::Kind;
    // A Value pin needs the same literal value, and any other pin needs the same literal type. For
    // example, a pin kept for the literal 5 fails once the statement holds 6.
    for (const Translator::LiteralPin& p : memo.pins) {
        if (p.kind == Translator::PinKind::Value ? p.expr->value != p.value
                                                 : literalType(p.expr->value) != p.type)
            return false;
    }
    // A resolver that throws, for example for a database that is now gone, only makes the memo
    // unusable. The fresh translation then reports the error.
    try {
        for (const TranslationFact& f : memo.facts) {
            bool holds = true;
            switch (f.kind) {
            case Kind::Schema:
                holds = schemaFor(f.first) == f.answer;
                break;
            case Kind::UserType:
                holds = userType(f.first, f.second) == f.type;
                break;
            case Kind::CurrentDatabase:
                holds = currentDatabase() == f.answer;
                break;
            case Kind::SchemaVersion:
                holds = !readVersions || schemaVersion(f.first) == f.number;
                break;
            case Kind::DateFirst:
                holds = dateFirst() == f.number;
                break;
            case Kind::VariableType:
                holds = variableType(f.first) == f.type;
                break;
            }
            if (!holds)
                return false;
        }
    } catch (const SqlError&) {
        return false;  // translated afresh, the translator reports it
    }
    return true;
}

TranslationMemo* SessionImpl::reusableTranslation(const Statement& s, VersionCheck check)
{
    TranslationMemo* memo = s.memo.get();
    if (!memo || !memo->reusable || !stillHolds(*memo, check))
        return nullptr;
    // Kept parameter slots are refreshed from their source expressions, so the reused SqlText
    // binds this run's values.
    for (ParamSlot& p : memo->text.params)
        if (p.source)
            p.value = p.source->value;
    return memo;
}

}  // namespace sqlengine
