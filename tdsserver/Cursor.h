#pragma once
// One API server cursor: the rows its statement gave when it opened, and the block of them the
// client stands on. Static cursors scroll every way; forward-only ones only go on.
#include "tdsserver/Tokens.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tds {

// Scroll options of sp_cursoropen (the low bits; higher ones are flags).
enum CursorScroll : std::int32_t {
    kScrollKeyset = 0x01,
    kScrollDynamic = 0x02,
    kScrollForwardOnly = 0x04,
    kScrollStatic = 0x08,
    kScrollFastForward = 0x10,
    kScrollParameterized = 0x1000,
};

// Fetch types of sp_cursorfetch.
enum CursorFetch : std::int32_t {
    kFetchFirst = 0x01,
    kFetchNext = 0x02,
    kFetchPrevious = 0x04,
    kFetchLast = 0x08,
    kFetchAbsolute = 0x10,
    kFetchRelative = 0x20,
    kFetchRefresh = 0x80,
    kFetchInfo = 0x100,
};

constexpr std::int32_t kConcurrencyReadOnly = 0x01;

using Row = std::vector<sqlengine::Value>;

class Cursor {
public:
    // scroll: the effective option (kScrollStatic, kScrollForwardOnly or kScrollFastForward).
    Cursor(std::int32_t scroll, std::vector<Column> columns, std::vector<Row> rows);

    std::int32_t scroll() const { return scroll_; }
    bool forwardOnly() const { return scroll_ != kScrollStatic; }
    // The result's columns, the row status column last.
    const std::vector<Column>& columns() const { return columns_; }
    std::size_t size() const { return rows_.size(); }
    // The bytes its rows take.
    std::size_t memory() const { return memory_; }
    // The rows in the cursor as sp_cursoropen and FETCH_INFO report them: -1 when the cursor
    // does not say (forward-only).
    std::int64_t reportedRows() const;

    struct Block {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // Moves to the block a fetch asks for (at most `rows` rows) and answers it; an empty
    // block before the first row or after the last. SqlError 16911 for a forward-only cursor
    // asked for anything but the next rows.
    Block fetch(std::int32_t type, std::int64_t rowNumber, std::int64_t rows);
    // The row with its status, as a fetch sends it.
    Row fetchedRow(std::size_t index) const;
    // The 1-based number of the block's first row: 0 before the first row, size() + 1 after
    // the last.
    std::int64_t position() const { return start_ + 1; }

    std::string name;  // given by sp_cursoroption

private:
    Block moveTo(std::int64_t first, std::int64_t rows);

    std::int32_t scroll_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::size_t memory_ = 0;
    std::int64_t start_ = -1;  // first row of the block: -1 before the first, size() after
    std::size_t count_ = 0;
};

// The bytes a row takes in memory, for the bound on what a connection's cursors hold.
std::size_t footprint(const Row& row);

}  // namespace tds
