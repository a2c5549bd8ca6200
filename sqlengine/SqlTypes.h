#pragma once
// SQL Server data types as the engine stores them in SQLite, and conversion of values
// between them with SQL Server's rules (CAST, assignment to variables).
#include "sqlengine/Ast.h"
#include "sqlengine/DateText.h"
#include "sqlengine/Engine.h"
#include "sqlengine/Script.h"

#include <optional>
#include <string>

namespace sqlengine {

enum class TypeClass {
    Integer,
    Bit,
    Decimal,
    Float,
    Text,
    FixedText,
    DateTime,
    SmallDateTime,
    Binary,
    Guid
};

struct SqlType {
    TypeClass cls = TypeClass::Integer;
    std::string name;  // lower-case system type name, e.g. "int", "varchar"
    int length = -1;   // characters for text (-1: default, -2: max); precision for decimal
    int scale = 0;     // decimal places for decimal/money
    std::int64_t minValue = INT64_MIN, maxValue = INT64_MAX;
    std::optional<bool> nullable;  // set only for user-defined types that say NULL/NOT NULL

    // Declared type of a SQLite column: keeps the SQL Server name, gives the right affinity.
    std::string declaration() const;
    bool isText() const { return cls == TypeClass::Text || cls == TypeClass::FixedText; }
    // Compact form that survives a round trip through text (for the cast function).
    std::string encode() const;
    static SqlType decode(const std::string& text);
    bool operator==(const SqlType&) const = default;
};

inline SqlType makeType(TypeClass cls, std::string name)
{
    SqlType t;
    t.cls = cls;
    t.name = std::move(name);
    return t;
}

// A system type by name and length/scale as written; nullopt when the name is not a system type.
// context selects CAST's default length of 30 for char types (else 1).
enum class LengthContext { Declaration, Cast };
std::optional<SqlType> systemType(const TypeName& written, LengthContext context);

// Cast truncates text to the length (and pads char); storing into a column refuses it (8152)
// and keeps char values unpadded, so that comparisons need no trimming.
enum class Conversion { Cast, Store };

// Converts with SQL Server's rules; SqlError 245/241/8114/8115/8152 on failure. NULL stays NULL.
// Date texts are read in the given order of day, month and year.
Value convertValue(const Value& v, const SqlType& type, Conversion how = Conversion::Cast,
                   DateOrder order = DateOrder::Mdy);

// A column's SQLite declaration as written by SqlType::declaration(), read back.
std::optional<SqlType> typeFromDeclaration(const std::string& declared);

// Local time as SQL Server's datetime text "YYYY-MM-DD HH:MM:SS.mmm".
std::string currentDateTimeText();

// Characters (UTF-8 code points) in s.
std::size_t utf8Length(const std::string& s);
// Byte offset of code point index i (clamped to the size).
std::size_t utf8Offset(const std::string& s, std::size_t index);

}  // namespace sqlengine
