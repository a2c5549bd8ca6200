#include "sqlengine/Collation.h"

#include <sqlite3.h>

namespace sqlengine {
namespace {

inline unsigned char folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The rest of the longer text against the blanks that pad the shorter one.
int againstBlanks(const unsigned char* rest, int length)
{
    for (int i = 0; i < length; ++i)
        if (rest[i] != ' ')
            return rest[i] < ' ' ? -1 : 1;
    return 0;
}

int collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return compareText(static_cast<const char*>(a), lengthA, static_cast<const char*>(b), lengthB);
}

}  // namespace

int compareText(const char* a, int lengthA, const char* b, int lengthB)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    const int common = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < common; ++i) {
        if (x[i] == y[i])
            continue;
        const unsigned char p = folded(x[i]), q = folded(y[i]);
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (lengthA > common)
        return againstBlanks(x + common, lengthA - common);
    if (lengthB > common)
        return -againstBlanks(y + common, lengthB - common);
    return 0;
}

void registerInstanceCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
}

}  // namespace sqlengine
