// Writes a file shaped like a database backup: 8 KiB pages of rows (integers, amounts, dates,
// short GBK and UTF-8 Chinese text, ASCII codes), partly empty pages, repeated pages and free
// space. Deterministic for a given size.
//   container_bench_input OUTPUT MEGABYTES
#include "common/Gbk.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t PageSize = 8192;
constexpr size_t PageHeaderSize = 96;

const char* const Words[] = {
    "现金",     "银行存款", "应收账款",   "库存商品", "主营业务收入", "管理费用",
    "销售费用", "应付账款", "财务费用",   "原材料",   "固定资产",     "累计折旧",
    "本年利润", "增值税",   "北京分公司", "上海仓库", "深圳办事处",   "张三",
    "李四",     "王五",     "赵六",       "办公用品", "运输费",       "差旅费",
    "电脑",     "打印纸",   "茶叶",       "大米",     "食用油",       "白糖",
};
const char* const Units[] = {"PCS", "BOX", "KG", "SET", "M", "L"};

class TPageWriter {
public:
    explicit TPageWriter(std::uint32_t seed) : random_(seed)
    {
        for (const char* word : Words) {
            gbk_.push_back(ToGbk(QString::fromUtf8(word)).toStdString());
            utf8_.emplace_back(word);
        }
    }

    std::string DataPage(std::uint32_t pageId, std::uint32_t table)
    {
        std::string page(PageSize, '\0');
        WriteHeader(page, pageId, table);
        const size_t freeTail = Pick(0, 2400);
        size_t at = PageHeaderSize;
        std::vector<std::uint16_t> rowOffsets;
        for (;;) {
            const std::string row = Row(table);
            const size_t offsetBytes = (rowOffsets.size() + 1) * 2;
            if (at + row.size() + offsetBytes + freeTail > PageSize)
                break;
            page.replace(at, row.size(), row);
            rowOffsets.push_back(std::uint16_t(at));
            at += row.size();
        }
        for (size_t i = 0; i < rowOffsets.size(); ++i)
            std::memcpy(&page[PageSize - 2 * (i + 1)], &rowOffsets[i], 2);
        const std::uint16_t count = std::uint16_t(rowOffsets.size());
        std::memcpy(&page[22], &count, 2);
        return page;
    }

    size_t Pick(size_t low, size_t high) { return low + random_() % (high - low + 1); }

private:
    void WriteHeader(std::string& page, std::uint32_t pageId, std::uint32_t table)
    {
        const std::uint32_t fields[] = {0x01010000u, pageId, pageId - 1, pageId + 1, table, 0};
        std::memcpy(page.data(), fields, sizeof fields);
        const std::uint64_t lsn = 0x00002A0000000000ull + pageId * 17ull;
        std::memcpy(&page[32], &lsn, sizeof lsn);
    }

    std::string Row(std::uint32_t table)
    {
        std::string row(4, '\0');
        row[0] = 0x30;
        row[1] = char(table & 0xFF);
        Append(row, std::uint32_t(++rowId_));
        Append(row, std::uint32_t(Pick(1, 500)));           // quantity
        Append(row, std::int64_t(Pick(0, 2000000)) * 100);  // amount in cents
        Append(row, std::uint32_t(40000 + Pick(0, 800)));   // day number
        char text[48];
        std::snprintf(text, sizeof text, "2026-%02zu-%02zu %s%05zu", Pick(1, 12), Pick(1, 28),
                      Units[Pick(0, 5)], Pick(0, 99999));
        row += text;
        const size_t word = Pick(0, std::size(Words) - 1);
        row += (Pick(0, 3) == 0 ? utf8_ : gbk_)[word];
        row += gbk_[Pick(0, gbk_.size() - 1)];
        row.append(Pick(0, 6), ' ');  // fixed-width padding
        const std::uint16_t length = std::uint16_t(row.size());
        std::memcpy(&row[2], &length, 2);
        return row;
    }

    template <typename T> static void Append(std::string& row, T value)
    {
        row.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    std::mt19937 random_;
    std::vector<std::string> gbk_;
    std::vector<std::string> utf8_;
    std::uint64_t rowId_ = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT MEGABYTES\n", argv[0]);
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const size_t pages = size_t(std::atol(argv[2])) * 1024 * 1024 / PageSize;
    TPageWriter writer(20261213);
    std::vector<std::string> recent;  // pages a later page may repeat
    for (size_t i = 0; i < pages; ++i) {
        std::string page;
        const size_t kind = writer.Pick(0, 99);
        if (kind < 4)
            page.assign(PageSize, '\0');  // allocated, never used
        else if (kind < 14 && !recent.empty())
            page = recent[writer.Pick(0, recent.size() - 1)];  // repeated page
        else
            page = writer.DataPage(std::uint32_t(i), std::uint32_t(writer.Pick(1, 40)));
        if (recent.size() < 256)
            recent.push_back(page);
        else
            recent[writer.Pick(0, recent.size() - 1)] = page;
        if (std::fwrite(page.data(), 1, page.size(), out) != page.size()) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
