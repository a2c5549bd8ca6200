#pragma once
// Parsed batches by shape. Clients send the same statements again and again with other values
// ("... where K = 7", "... where K = 8"); a batch whose tokens match one parsed before, its
// literals aside, reuses that tree with its own values instead of being parsed again.
#include "sqlengine/Ast.h"
#include "sqlengine/Lexer.h"
#include "sqlengine/Parser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sqlengine {

using ParsedBatch = std::vector<StatementPtr>;

class BatchCache {
public:
    // The statements of the batch; SqlError as parseBatch. The tree stays the caller's until
    // it lets go of it: a batch run inside itself gets a tree of its own.
    std::shared_ptr<const ParsedBatch> parse(const std::string& batch);

private:
    struct Entry {
        std::shared_ptr<ParsedBatch> statements;
        ParseSites sites;
        std::vector<std::pair<std::size_t, std::string>> fixedLiterals;  // read by the grammar
        std::uint64_t lastUse = 0;
    };
    static bool reuse(Entry& entry, const std::vector<Token>& tokens);
    void remember(std::string key, Entry entry);

    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
};

}  // namespace sqlengine
