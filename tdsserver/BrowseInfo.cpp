// Browse information: what an updatable client-side result set needs to write its changes back
// to the base tables.
#include "tdsserver/Tokens.h"

#include <algorithm>

namespace tds {

namespace {

constexpr std::uint8_t kTabName = 0xA4;
constexpr std::uint8_t kColInfo = 0xA5;
constexpr std::uint8_t kColumnExpression = 0x04;
constexpr std::uint8_t kColumnKey = 0x08;
constexpr std::uint8_t kColumnDifferentName = 0x20;
constexpr std::size_t kMaxTables = 255;
// A token's body stops growing here, so that its USHORT length always holds (one more entry
// is at most a count and 3 names of 4000 UTF-16 units).
constexpr std::size_t kBodyRoom = 0xFFFF - 1 - 3 * (2 + 2 * 4000);

// The base tables in the order their columns first come.
std::vector<const BaseColumn*> tablesOf(const std::vector<Column>& columns)
{
    std::vector<const BaseColumn*> tables;
    for (const Column& c : columns) {
        if (c.base.table.empty() || tables.size() == kMaxTables)
            continue;
        const bool known = std::any_of(tables.begin(), tables.end(), [&](const BaseColumn* t) {
            return t->database == c.base.database && t->table == c.base.table;
        });
        if (!known)
            tables.push_back(&c.base);
    }
    return tables;
}

std::size_t tableNumber(const std::vector<const BaseColumn*>& tables, const BaseColumn& base)
{
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i]->database == base.database && tables[i]->table == base.table)
            return i + 1;
    }
    return 0;
}

// A token with a USHORT length: the body written, then its length patched in.
class LengthPrefixed {
public:
    LengthPrefixed(Bytes& out, std::uint8_t token) : out_(out)
    {
        out_.push_back(token);
        at_ = out_.size();
        out_.resize(at_ + 2);
    }
    ~LengthPrefixed()
    {
        const std::size_t length = body();
        out_[at_] = std::uint8_t(length);
        out_[at_ + 1] = std::uint8_t(length >> 8);
    }
    std::size_t body() const { return out_.size() - at_ - 2; }
    LengthPrefixed(const LengthPrefixed&) = delete;
    LengthPrefixed& operator=(const LengthPrefixed&) = delete;

private:
    Bytes& out_;
    std::size_t at_ = 0;
};

}  // namespace

void TokenWriter::browseInfo(const std::vector<Column>& columns, const std::string& currentDatabase)
{
    const std::vector<const BaseColumn*> tables = tablesOf(columns);
    if (tables.empty())
        return;
    ByteWriter w(out_);
    {
        LengthPrefixed token(out_, kTabName);
        for (const BaseColumn* t : tables) {
            if (token.body() > kBodyRoom)
                break;
            // dbo.table, with the database before it when it is not the current one
            const bool elsewhere = !t->database.empty() && t->database != currentDatabase;
            w.u8(elsewhere ? 3 : 2);
            if (elsewhere)
                usVarChar(t->database);
            usVarChar("dbo");
            usVarChar(t->table);
        }
    }
    LengthPrefixed token(out_, kColInfo);
    for (std::size_t i = 0; i < columns.size() && i < 255 && token.body() <= kBodyRoom; ++i) {
        const Column& c = columns[i];
        const std::size_t table = tableNumber(tables, c.base);
        const bool renamed = table != 0 && c.base.column != c.name;
        w.u8(std::uint8_t(i + 1));
        w.u8(std::uint8_t(table));
        w.u8(std::uint8_t((table == 0 ? kColumnExpression : 0)
                          | (c.base.key && table ? kColumnKey : 0)
                          | (renamed ? kColumnDifferentName : 0)));
        if (renamed)
            bVarChar(c.base.column);
    }
}

}  // namespace tds
