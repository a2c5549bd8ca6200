// Values written in each wire type and read back; the exact bytes where clients depend on them.
#include "tdsserver/Text.h"
#include "tdsserver/Tokens.h"
#include "tdsserver/Types.h"

#include <gtest/gtest.h>

using namespace tds;
using sqlengine::Blob;
using sqlengine::Value;

namespace {

// Writes the type info and then the value at version 0x74000004u, the version roundTrip reads them
// back with.
Bytes written(const ColumnType& type, const Value& v)
{
    Bytes out;
    ByteWriter w(out);
    writeTypeInfo(w, type, 0x74000004u);
    writeValue(w, type, v);
    return out;
}

Value roundTrip(const ColumnType& type, const Value& v)
{
    const Bytes bytes = written(type, v);
    ByteReader r(bytes);
    const ColumnType read = readTypeInfo(r, 0x74000004u);
    EXPECT_EQ(read.kind, type.kind);
    // Large types carry a length byte for a text pointer inside the value. A 0 means NULL;
    // otherwise the pointer and an 8-byte timestamp are skipped, so a 16-byte pointer skips 24
    // bytes.
    if (isLargeType(read.kind)) {
        // In a row, a text pointer and timestamp come first; none for NULL.
        const std::uint8_t pointer = r.u8();
        if (pointer == 0)
            return std::monostate {};
        r.skip(pointer + 8u);
    }
    Value out = readValue(r, read);
    // The reader must stop exactly at the end, so no written byte goes unread.
    EXPECT_TRUE(r.atEnd());
    return out;
}

// Precision defaults to 18 and scale to 0. Length is passed only for the sized kinds.
ColumnType type(Kind kind, std::uint32_t length = 0, std::uint8_t precision = 18,
                std::uint8_t scale = 0)
{
    ColumnType t;
    t.kind = kind;
    t.length = length;
    t.precision = precision;
    t.scale = scale;
    return t;
}

}  // namespace

TEST(TdsTypes, ValuesComeBackAsWritten)
{
    struct Case {
        const char* name;
        ColumnType type;
        Value in;
        Value out;
    };
    // Some cases change the value on the way. numeric(10,3) rounds -1.0005 to -1.001, and money
    // keeps four places, so 12.34567 becomes 12.3457. char(6) and nchar(3) pad with spaces,
    // binary(4) pads with zeros, and lower-case uniqueidentifier text comes back upper-case.
    const Case cases[] = {
        {"bit", type(Kind::Bit), std::int64_t(1), std::int64_t(1)},
        {"tinyint", type(Kind::TinyInt), std::int64_t(255), std::int64_t(255)},
        {"smallint", type(Kind::SmallInt), std::int64_t(-32768), std::int64_t(-32768)},
        {"int", type(Kind::Int), std::int64_t(-2147483647 - 1), std::int64_t(-2147483647 - 1)},
        {"bigint", type(Kind::BigInt), std::int64_t(INT64_MIN), std::int64_t(INT64_MIN)},
        {"int from text", type(Kind::Int), std::string("42"), std::int64_t(42)},
        {"decimal", type(Kind::Decimal, 0, 18, 2), 12345.67, 12345.67},
        {"negative numeric", type(Kind::Numeric, 0, 10, 3), std::string("-1.0005"), -1.001},
        {"decimal 38", type(Kind::Decimal, 0, 38, 0), std::string("12345678901234567"),
         std::int64_t(12345678901234567)},
        {"money", type(Kind::Money), std::string("-922337203685477.5808"), -922337203685477.5808},
        {"money rounds to four places", type(Kind::Money), 12.34567, 12.3457},
        {"smallmoney", type(Kind::SmallMoney), 214748.3647, 214748.3647},
        {"float", type(Kind::Float), 1.5e300, 1.5e300},
        {"real", type(Kind::Real), 0.5, 0.5},
        {"datetime", type(Kind::DateTime), std::string("2024-02-29 23:59:59.997"),
         std::string("2024-02-29 23:59:59.997")},
        {"datetime rounds to 1/300 s", type(Kind::DateTime), std::string("2000-01-01 00:00:00.002"),
         std::string("2000-01-01 00:00:00.003")},
        {"datetime before 1900", type(Kind::DateTime), std::string("1753-01-01 00:00:00.000"),
         std::string("1753-01-01 00:00:00.000")},
        {"smalldatetime", type(Kind::SmallDateTime), std::string("2079-06-06 23:59:00.000"),
         std::string("2079-06-06 23:59:00.000")},
        {"varchar gbk", type(Kind::VarChar, 20), std::string("会计科目"), std::string("会计科目")},
        {"char padded", type(Kind::Char, 6), std::string("科目"), std::string("科目  ")},
        {"nvarchar with a surrogate pair", type(Kind::NVarChar, 10), std::string("𠀀中"),
         std::string("𠀀中")},
        {"nchar padded", type(Kind::NChar, 3), std::string("中"), std::string("中  ")},
        {"varbinary", type(Kind::VarBinary, 4), Blob {{1, 0, 255}}, Blob {{1, 0, 255}}},
        {"binary padded", type(Kind::Binary, 4), Blob {{1}}, Blob {{1, 0, 0, 0}}},
        {"text", type(Kind::Text), std::string("长文本"), std::string("长文本")},
        {"ntext", type(Kind::NText), std::string("長文本𠀀"), std::string("長文本𠀀")},
        {"image", type(Kind::Image), Blob {{9, 8}}, Blob {{9, 8}}},
        {"date", type(Kind::Date), std::string("2024-02-29"), std::string("2024-02-29")},
        {"date of a datetime's text", type(Kind::Date), std::string("0001-01-01 10:00:00.000"),
         std::string("0001-01-01")},
        {"time", type(Kind::Time, 0, 18, 7), std::string("23:59:59.1234567"),
         std::string("23:59:59.1234567")},
        {"time of a datetime's text", type(Kind::Time, 0, 18, 3),
         std::string("2024-01-01 08:30:00.500"), std::string("08:30:00.500")},
        {"time rounds to its scale", type(Kind::Time, 0, 18, 0), std::string("10:00:00.6"),
         std::string("10:00:01")},
        {"datetime2", type(Kind::DateTime2, 0, 18, 7), std::string("9999-12-31 23:59:59.9999999"),
         std::string("9999-12-31 23:59:59.9999999")},
        {"datetime2 of a datetime's text", type(Kind::DateTime2, 0, 18, 3),
         std::string("2024-02-29 23:59:59.997"), std::string("2024-02-29 23:59:59.997")},
        {"datetime2 of a date", type(Kind::DateTime2, 0, 18, 2), std::string("2024-03-01"),
         std::string("2024-03-01 00:00:00.00")},
        {"uniqueidentifier", type(Kind::UniqueIdentifier),
         std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
         std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF")},
        {"uniqueidentifier in lower case", type(Kind::UniqueIdentifier),
         std::string("6f9619ff-8b86-d011-b42d-00c04fc964ff"),
         std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF")},
    };
    for (const Case& c : cases) {
        const Value got = roundTrip(c.type, c.in);
        // Doubles match within 1e-9 of the expected value's size, at least 1e-9: for 12345.67 that
        // is about 1.2e-5.
        if (std::holds_alternative<double>(c.out) && std::holds_alternative<double>(got)) {
            EXPECT_NEAR(std::get<double>(got), std::get<double>(c.out),
                        1e-9 * std::max(1.0, std::abs(std::get<double>(c.out))))
                << c.name;
        } else {
            EXPECT_EQ(got, c.out) << c.name;
        }
        // Every type must also carry NULL and read it back as null.
        EXPECT_TRUE(sqlengine::isNull(roundTrip(c.type, std::monostate {}))) << c.name << " NULL";
    }
}

TEST(TdsTypes, ValuesThatDoNotFitAreRefused)
{
    struct Case {
        const char* name;
        ColumnType type;
        Value value;
    };
    // varchar(3) refuses "中文" because each character takes two bytes in code page 936, four in
    // all, as cp936FromUtf8 shows for "中". datetime2(0) refuses 23:59:59.9 because rounding to
    // whole seconds would pass year 9999.
    const Case cases[] = {
        {"tinyint above", type(Kind::TinyInt), std::int64_t(256)},
        {"int above", type(Kind::Int), std::int64_t(1) << 31},
        {"decimal above its precision", type(Kind::Decimal, 0, 5, 2), 1000.0},
        {"varchar too long", type(Kind::VarChar, 3), std::string("中文")},
        {"not a date", type(Kind::DateTime), std::string("yesterday")},
        {"not a number", type(Kind::Int), std::string("abc")},
        {"not a date", type(Kind::Date), std::string("2024-13-01")},
        {"not a time", type(Kind::Time, 0, 18, 7), std::string("25:00")},
        {"datetime2 past year 9999", type(Kind::DateTime2, 0, 18, 0),
         std::string("9999-12-31 23:59:59.9")},
        {"not a uniqueidentifier", type(Kind::UniqueIdentifier), std::string("6F9619FF-8B86")},
        {"a number for a date", type(Kind::Date), std::int64_t(20240101)},
    };
    for (const Case& c : cases) {
        Bytes out;
        ByteWriter w(out);
        // The refusal must be a SqlError from writeValue itself.
        EXPECT_THROW(writeValue(w, c.type, c.value), sqlengine::SqlError) << c.name;
    }
}

// Each expectation is the bytes of writeTypeInfo followed by those of writeValue, at version
// 0x74000004u.
TEST(TdsTypes, BytesClientsDependOn)
{
    // decimal(5,2) 1.23: length 5, positive, 123 little-endian.
    EXPECT_EQ(written(type(Kind::Decimal, 0, 5, 2), 1.23),
              (Bytes {0x6A, 5, 5, 2, 5, 1, 123, 0, 0, 0}));
    // money 1.0: high half first.
    EXPECT_EQ(written(type(Kind::Money), std::int64_t(1)),
              (Bytes {0x6E, 8, 8, 0, 0, 0, 0, 0x10, 0x27, 0, 0}));
    // datetime 1900-01-02 00:00:01: one day, 300 ticks.
    EXPECT_EQ(written(type(Kind::DateTime), std::string("1900-01-02 00:00:01")),
              (Bytes {0x6F, 8, 8, 1, 0, 0, 0, 0x2C, 0x01, 0, 0}));
    // date: days since 0001-01-01 in three bytes.
    EXPECT_EQ(written(type(Kind::Date), std::string("0001-01-02")), (Bytes {0x28, 3, 1, 0, 0}));
    // time(7) 00:00:01: 10^7 units in five bytes.
    EXPECT_EQ(written(type(Kind::Time, 0, 18, 7), std::string("00:00:01")),
              (Bytes {0x29, 7, 5, 0x80, 0x96, 0x98, 0, 0}));
    // datetime2(0) 0001-01-02 00:00:02: the time, then the date.
    EXPECT_EQ(written(type(Kind::DateTime2, 0, 18, 0), std::string("0001-01-02 00:00:02")),
              (Bytes {0x2A, 0, 6, 2, 0, 0, 1, 0, 0}));
    // uniqueidentifier: the first three groups little-endian, the rest as written.
    EXPECT_EQ(
        written(type(Kind::UniqueIdentifier), std::string("00112233-4455-6677-8899-AABBCCDDEEFF")),
        (Bytes {0x24, 16, 16, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA,
                0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    // varchar carries the collation of code page 936.
    EXPECT_EQ(written(type(Kind::VarChar, 2), std::string("中")),
              (Bytes {0xA7, 2, 0, 0x04, 0x08, 0xD0, 0x00, 0x00, 2, 0, 0xD6, 0xD0}));
}

TEST(TdsTokens, DoneAndRowFormsFollowTheVersion)
{
    Bytes wide, narrow;
    TokenWriter(wide, 0x74000004u).done(DoneKind::Done, kDoneCount, 0xC1, 3);
    TokenWriter(narrow, 0x71000001).done(DoneKind::Done, kDoneCount, 0xC1, 3);
    // The two done forms differ only in the count's width: 13 bytes against 9, so eight count
    // bytes against four.
    EXPECT_EQ(wide, (Bytes {0xFD, 0x10, 0, 0xC1, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(narrow, (Bytes {0xFD, 0x10, 0, 0xC1, 0, 3, 0, 0, 0}));

    // Nine nullable int columns need a two-byte null bitmap.
    const std::vector<Column> columns(9, Column {"c", type(Kind::Int), true, {}});
    std::vector<Value> mostlyNull(9);
    mostlyNull[0] = std::int64_t(7);
    Bytes nbc;
    TokenWriter(nbc, 0x74000004u).row(columns, mostlyNull);
    // Only the first value is not null, so every other column is marked null and only the first's
    // length and value follow.
    EXPECT_EQ(nbc, (Bytes {0xD2, 0xFE, 0x01, 4, 7, 0, 0, 0}));
    const std::vector<Value> full(9, Value(std::int64_t(1)));
    Bytes row;
    TokenWriter(row, 0x74000004u).row(columns, full);
    // With no nulls, the plain row token is used.
    EXPECT_EQ(row[0], 0xD1);
    // A value that does not fit leaves nothing of its row behind.
    std::vector<Value> bad = full;
    bad[8] = std::string("x");
    Bytes none;
    // The ninth value fails after eight good ones, and none of their bytes may be left in the
    // output.
    EXPECT_THROW(TokenWriter(none, 0x74000004u).row(columns, bad), sqlengine::SqlError);
    EXPECT_TRUE(none.empty());
}

TEST(TdsTokens, NewerTypesGoAsTextToOlderClients)
{
    struct Case {
        Kind kind;
        std::uint32_t version;
        std::uint8_t wire;
    };
    const Case cases[] = {
        {Kind::Date, 0x73000000u, 0x28},
        {Kind::Date, 0x72090002u, 0xE7},
        {Kind::Time, 0x74000004u, 0x29},
        {Kind::Time, 0x71000001u, 0xE7},
        {Kind::DateTime2, 0x730B0003u, 0x2A},
        {Kind::DateTime2, 0x72090002u, 0xE7},
        // uniqueidentifier is older than TDS 7.3: every client gets it as it is.
        {Kind::UniqueIdentifier, 0x71000001u, 0x24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " " + std::to_string(c.version));
        const std::vector<Column> columns {Column {"d", type(c.kind, 0, 18, 3), true, {}}};
        Bytes metadata;
        TokenWriter(metadata, c.version).columnMetadata(columns);
        // token, count, user type (4 or 2 bytes), flags: then the type.
        const std::size_t typeAt = 3 + (c.version >= 0x72000000u ? 4 : 2) + 2;
        ASSERT_GT(metadata.size(), typeAt);
        EXPECT_EQ(metadata[typeAt], c.wire);
        const Value value = c.kind == Kind::UniqueIdentifier
                                ? Value(std::string("6F9619FF-8B86-D011-B42D-00C04FC964FF"))
                                : Value(std::string("2024-05-06 07:08:09.1239"));
        Bytes row;
        // The row is written at the same version as its metadata, and the type read back from that
        // metadata decides how the value is read.
        TokenWriter(row, c.version).row(columns, {value});
        ByteReader metadataReader(metadata);
        metadataReader.skip(typeAt);
        const ColumnType read = readTypeInfo(metadataReader, c.version);
        ByteReader rowReader(row);
        // Skips the row token byte.
        rowReader.u8();
        const Value got = readValue(rowReader, read);
        // Older clients get the value's text at the type, as SQL Server writes it.
        const char* const text[] = {"2024-05-06", "07:08:09.124", "2024-05-06 07:08:09.124",
                                    "6F9619FF-8B86-D011-B42D-00C04FC964FF"};
        // The text is picked by kind minus Kind::Date, so Date, Time, DateTime2 and
        // UniqueIdentifier must follow each other in Kind in this order. The scale of 3 rounds
        // .1239 to .124.
        EXPECT_EQ(got, Value(std::string(text[int(c.kind) - int(Kind::Date)])));
    }
}

TEST(TdsTypes, TruncatedValuesAreRefusedWhenRead)
{
    const Bytes bytes = written(type(Kind::NVarChar, 10), std::string("中文"));
    // Every proper prefix, from empty up to one byte short, must fail with a WireError while the
    // type info or the value is read.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteReader r(bytes.data(), cut);
        EXPECT_THROW(
            {
                const ColumnType t = readTypeInfo(r, 0x74000004u);
                readValue(r, t);
            },
            WireError)
            << cut;
    }
}

TEST(TdsText, EncodingsRoundTripAsciiAndBeyond)
{
    // The string with the embedded NUL is built with an explicit length of 3, so the NUL is kept.
    const std::string texts[] = {"", "item-42", std::string("a\0b", 3), "中文", "x😀y", "é"};
    for (const std::string& text : texts) {
        const Bytes ucs2 = ucs2FromUtf8(text);
        EXPECT_EQ(utf8FromUcs2(ucs2.data(), ucs2.size()), text);
        // ucs2Units must agree with the bytes actually produced, at two bytes per unit.
        EXPECT_EQ(ucs2Units(text), ucs2.size() / 2) << text;
    }
    EXPECT_EQ(ucs2FromUtf8("A"), (Bytes {'A', 0}));
    EXPECT_EQ(ucs2Units("x😀y"), 4u);              // the pair counts twice
    const std::uint8_t notAscii[] = {'A', 0x01};  // U+0141, not Latin-1 'A'
    EXPECT_EQ(utf8FromUcs2(notAscii, 2), "Ł");
    for (const std::string& text : {std::string("item-42"), std::string("中文")}) {
        const Bytes gbk = cp936FromUtf8(text);
        EXPECT_EQ(utf8FromCp936(gbk.data(), gbk.size()), text);
    }
    EXPECT_EQ(cp936FromUtf8("中"), (Bytes {0xD6, 0xD0}));
    // A character with no code page 936 form becomes a single '?'.
    EXPECT_EQ(cp936FromUtf8("😀"), (Bytes {'?'}));
}
