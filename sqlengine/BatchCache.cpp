/*
 * Caches parsed batches by shape, the token sequence with literal values left out. A later batch
 * of the same shape reuses the stored tree: the new literal values are written into the recorded
 * expression sites and statement offsets are moved, so the batch is not parsed again. Up to 128
 * shapes are kept, and the least recently used one is evicted.
 */
#include "sqlengine/BatchCache.h"

#include <algorithm>

namespace sqlengine {

namespace {

constexpr std::size_t kMaxEntries = 128;
constexpr std::size_t kMaxBatch = 16 * 1024;  // longer batches are scripts, seldom sent twice

bool isLiteral(TokenKind k)
{
    return k == TokenKind::Number || k == TokenKind::String || k == TokenKind::NString
           || k == TokenKind::Binary;
}

// A number's class decides its value's type: integral within 64 bits, or floating.
char numberClass(const std::string& text)
{
    if (text.find_first_of(".eE") != std::string::npos)
        return 'f';
    // Fewer than 19 characters is 'i', otherwise 'I': 123 and 4567 share a shape, a 19-digit
    // number gets another.
    return text.size() < 19 ? 'i' : 'I';
}

// The tokens with each literal reduced to its kind.
std::string shapeOf(const std::vector<Token>& tokens)
{
    std::string key;
    key.reserve(tokens.back().offset + 2 * tokens.size());
    for (const Token& t : tokens) {
        key += static_cast<char>('A' + static_cast<int>(t.kind));
        if (t.kind == TokenKind::Number)
            key += numberClass(t.text);
        else if (!isLiteral(t.kind))
            key += t.text;
        key += '\x1f';
    }
    return key;
}

}  // namespace

std::shared_ptr<const ParsedBatch> BatchCache::parse(const std::string& batch)
{
    if (batch.size() > kMaxBatch)
        return std::make_shared<ParsedBatch>(parseBatch(batch));
    std::vector<Token> tokens = tokenize(batch);
    std::string key = shapeOf(tokens);
    auto it = entries_.find(key);
    // Reused only when the cache holds the sole reference, since reuse writes into the tree.
    if (it != entries_.end() && it->second.statements.use_count() == 1
        && reuse(it->second, tokens)) {
        it->second.lastUse = ++clock_;
        return it->second.statements;
    }
    Entry entry;
    std::vector<Token> kept = tokens;
    entry.statements
        = std::make_shared<ParsedBatch>(parseTokens(batch, std::move(tokens), entry.sites));
    // Such batches are parsed each time and never stored.
    if (entry.sites.keepsText)
        return entry.statements;
    std::vector<bool> inExpression(kept.size(), false);
    for (const ParseSites::Literal& l : entry.sites.literals)
        inExpression[l.token] = true;
    // Literals outside the recorded sites were read by the grammar itself, so their text must
    // match exactly for reuse.
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (isLiteral(kept[i].kind) && !inExpression[i])
            entry.fixedLiterals.emplace_back(i, kept[i].text);
    std::shared_ptr<ParsedBatch> statements = entry.statements;
    remember(std::move(key), std::move(entry));
    return statements;
}

// Puts this text's values into the tree of a batch of the same shape; false when a literal the
// grammar itself read (TOP 5, varchar(20)) differs.
bool BatchCache::reuse(Entry& entry, const std::vector<Token>& tokens)
{
    for (const auto& [index, text] : entry.fixedLiterals)
        if (tokens[index].text != text)
            return false;
    // All values are computed first, so a literal that throws leaves the stored tree unchanged.
    std::vector<Value> values;
    values.reserve(entry.sites.literals.size());
    for (const ParseSites::Literal& l : entry.sites.literals) {
        Value v = literalValue(tokens[l.token]);  // may throw as the parser would
        if (l.negated)
            negateNumber(v);
        values.push_back(std::move(v));
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        entry.sites.literals[i].expr->value = std::move(values[i]);
    for (const auto& [index, statement] : entry.sites.statements)
        statement->offset = tokens[index].offset;
    return true;
}

void BatchCache::remember(std::string key, Entry entry)
{
    // A linear scan for the smallest lastUse; with 128 entries this stays cheap.
    if (entries_.size() >= kMaxEntries) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        entries_.erase(oldest);
    }
    entry.lastUse = ++clock_;
    entries_.insert_or_assign(std::move(key), std::move(entry));
}

}  // namespace sqlengine
