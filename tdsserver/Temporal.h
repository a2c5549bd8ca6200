#pragma once
// The types TDS 7.3 brought (date, time, datetime2) and uniqueidentifier: their values between
// the engine's text and the wire. Dates count days from 0001-01-01, times 10^-scale seconds
// from midnight; a uniqueidentifier's first three groups go little-endian.
#include "tdsserver/Types.h"

#include <cstddef>
#include <cstdint>

namespace tds {

// Days since 1970-01-01 of a civil date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d);
void civilFromDays(std::int64_t z, int* y, unsigned* m, unsigned* d);

bool isTemporalOrGuid(Kind kind);
// The bytes of a time value at this scale (3, 4 or 5).
std::size_t timeBytes(std::uint8_t scale);
// The length byte and the value; SqlError 241 (8169 for a uniqueidentifier) for text that is
// not one.
void writeTemporalOrGuid(ByteWriter& w, const ColumnType& type, const sqlengine::Value& v);
// The engine's text of `size` value bytes; WireError when the size does not fit the type.
sqlengine::Value readTemporalOrGuid(const ColumnType& type, const std::uint8_t* p,
                                    std::size_t size);
// How SQL Server hands these types to a client before TDS 7.3: as nvarchar of their text.
ColumnType downLevel(const ColumnType& type, std::uint32_t tdsVersion);
// writeValue for a client of this version: the down-level types as their canonical text.
void writeValueFor(ByteWriter& w, const ColumnType& type, const sqlengine::Value& v,
                   std::uint32_t tdsVersion);

}  // namespace tds
