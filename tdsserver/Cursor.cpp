/*
 * Holds a result set captured whole when a cursor opens and answers fetches against it. The
 * constructor adds a hidden status column and sums each row's footprint. fetch turns a fetch type
 * and its arguments into a first row. moveTo clamps that row into a block and records it as the
 * place the next fetch starts from. fetchedRow copies each row of the block with a status value
 * appended, to match the extra column.
 */
#include "tdsserver/Cursor.h"

#include <algorithm>

namespace tds {

namespace {

constexpr std::int32_t kRowFetched = 1;  // the row status of a row as it was read

Column rowStatusColumn()
{
    Column c;
    c.name = "ROWSTAT";
    c.type.kind = Kind::Int;
    c.nullable = false;
    c.hidden = true;
    return c;
}

const char* fetchTypeName(std::int32_t type)
{
    switch (type) {
    case kFetchFirst:
        return "FIRST";
    case kFetchPrevious:
        return "PREV";
    case kFetchLast:
        return "LAST";
    case kFetchAbsolute:
        return "ABSOLUTE";
    case kFetchRelative:
        return "RELATIVE";
    case kFetchRefresh:
        return "REFRESH";
    default:
        return "UNKNOWN";
    }
}

}  // namespace

Cursor::Cursor(std::int32_t scroll, std::vector<Column> columns, std::vector<Row> rows)
    : scroll_(scroll),
      columns_(std::move(columns)),
      rows_(std::move(rows))
{
    // Appended after the statement's columns so it lines up with the value fetchedRow adds to the
    // end of every row.
    columns_.push_back(rowStatusColumn());
    for (const Row& row : rows_)
        memory_ += footprint(row);
}

std::int64_t Cursor::reportedRows() const
{
    return forwardOnly() ? -1 : std::int64_t(rows_.size());
}

Cursor::Block Cursor::fetch(std::int32_t type, std::int64_t rowNumber, std::int64_t rows)
{
    const auto total = std::int64_t(rows_.size());
    // A request for zero or negative rows still moves by one row.
    rows = std::max<std::int64_t>(rows, 1);
    if (forwardOnly() && type != kFetchNext)
        throw sqlengine::SqlError(16911, std::string("sp_cursorfetch: The fetch type ")
                                             + fetchTypeName(type)
                                             + " cannot be used with forward only cursors.");
    switch (type) {
    case kFetchFirst:
        return moveTo(0, rows);
    case kFetchNext:
        // Next starts where the last block ended. With start 0, 20 rows read and 50 in all, it
        // gives 20. From before the first row it gives 0, and past the end it stays at the total.
        return moveTo(start_ < 0 ? 0 : std::min(start_ + std::int64_t(count_), total), rows);
    // From start 30 with 20 rows asked, the block begins at 10. From the first row or before it,
    // the cursor goes before the first row.
    case kFetchPrevious:
        // Fewer rows than a block before this one: the first block, as ODBC has it.
        return moveTo(start_ <= 0 ? -1 : std::max<std::int64_t>(start_ - rows, 0), rows);
    case kFetchLast:
        // With 50 rows and 20 asked, the block is rows 30 to 49. With fewer rows than asked, it
        // starts at 0.
        return moveTo(std::max<std::int64_t>(total - rows, 0), rows);
    case kFetchAbsolute:
        if (rowNumber == 0)
            return moveTo(-1, rows);
        // Positive numbers are 1-based and negative ones count from the end. So -1 with 50 rows is
        // index 49, and anything below -50 lands before the first row.
        return moveTo(rowNumber > 0 ? rowNumber - 1 : std::max<std::int64_t>(total + rowNumber, -1),
                      rows);
    case kFetchRelative:
        // Counts from the block's current start, not its end, and stays between before-first and
        // after-last.
        return moveTo(std::clamp<std::int64_t>(start_ + rowNumber, -1, total), rows);
    case kFetchRefresh:
        // Rereads the same block at its previous size, or one row when the last fetch was empty.
        return moveTo(start_, std::max<std::int64_t>(std::int64_t(count_), 1));
    default:
        throw sqlengine::SqlError(16902, "sp_cursorfetch: The value of parameter 'fetchtype' "
                                         "is invalid.");
    }
}

Cursor::Block Cursor::moveTo(std::int64_t first, std::int64_t rows)
{
    const auto total = std::int64_t(rows_.size());
    // An empty block leaves count_ at 0, so the next NEXT is computed from start_ alone.
    count_ = 0;
    if (first < 0) {
        start_ = -1;
        return {};
    }
    if (first >= total) {
        start_ = total;
        return {};
    }
    start_ = first;
    count_ = std::size_t(std::min(rows, total - first));
    return {std::size_t(start_), count_};
}

Row Cursor::fetchedRow(std::size_t index) const
{
    // at throws std::out_of_range for an index past the rows.
    Row row = rows_.at(index);
    row.emplace_back(std::int64_t(kRowFetched));
    return row;
}

std::size_t footprint(const Row& row)
{
    // Counts the vector header and each value slot, then the buffers behind strings and blobs by
    // capacity rather than length.
    std::size_t bytes = sizeof(Row) + row.size() * sizeof(sqlengine::Value);
    for (const sqlengine::Value& v : row) {
        if (const auto* s = std::get_if<std::string>(&v))
            bytes += s->capacity();
        else if (const auto* b = std::get_if<sqlengine::Blob>(&v))
            bytes += b->bytes.capacity();
    }
    return bytes;
}

}  // namespace tds
