#pragma once
// Column and parameter types on the wire (TYPE_INFO) and their values, both ways. Values are
// the engine's: NULL, integer, float, UTF-8 text or bytes; dates travel as the engine's text
// "YYYY-MM-DD HH:MM:SS.mmm", decimals and money as numbers.
#include "sqlengine/Engine.h"
#include "tdsserver/Bytes.h"

#include <cstdint>
#include <string>

namespace tds {

enum class Kind : std::uint8_t {
    Bit,
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Decimal,
    Numeric,
    Money,
    SmallMoney,
    Float,
    Real,
    DateTime,
    SmallDateTime,
    Char,
    VarChar,
    NChar,
    NVarChar,
    Binary,
    VarBinary,
    Text,
    NText,
    Image,
    // TDS 7.3 and later; older clients get them as nvarchar (Temporal.h).
    Date,
    Time,
    DateTime2,
    UniqueIdentifier,
};

struct ColumnType {
    Kind kind = Kind::Int;
    // Bytes for char, varchar, binary, varbinary; characters for nchar and nvarchar.
    std::uint32_t length = 0;
    std::uint8_t precision = 18;
    std::uint8_t scale = 0;  // also of time and datetime2: digits of the second's fraction
    // As read from a client: the wire type byte, which says how the value's length is sent.
    std::uint8_t wire = 0;
};

// The server's collation, Chinese_PRC_CI_AS (code page 936), as five bytes.
extern const std::uint8_t kCollation[5];

// TYPE_INFO of a column or parameter (tdsVersion selects the 7.1 or 7.2 form of large types).
void writeTypeInfo(ByteWriter& w, const ColumnType& type, std::uint32_t tdsVersion);
// A value in the type's form; values that do not fit the type raise sqlengine::SqlError.
void writeValue(ByteWriter& w, const ColumnType& type, const sqlengine::Value& value);
// True when the type has a NULL form NBCROW can leave out (all do).
bool isLargeType(Kind kind);

// The reading side, for parameters and for tests of what the writer produced.
struct TypedValue {
    ColumnType type;
    sqlengine::Value value;
};
ColumnType readTypeInfo(ByteReader& r, std::uint32_t tdsVersion);
sqlengine::Value readValue(ByteReader& r, const ColumnType& type);

// The engine's date text from datetime's days since 1900-01-01 and 1/300 s ticks, and back.
std::string dateTimeText(std::int32_t days, std::uint32_t ticks);
bool parseDateTimeText(const std::string& text, std::int32_t* days, std::uint32_t* ticks);

}  // namespace tds
