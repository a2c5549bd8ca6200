/*
 * Converts between the program's UTF-8 strings and the wire's UCS-2 little-endian and code page
 * 936 bytes. Pure-ASCII input takes a byte-by-byte shortcut in each direction. Anything else goes
 * through QString, whose UTF-16 units match UCS-2 one to one, or through FromGbk and ToGbk for
 * code page 936.
 */
#include "tdsserver/Text.h"

#include "common/Gbk.h"

#include <QString>

#include <algorithm>

namespace tds {

namespace {

// Most values are plain ASCII: one UTF-16 unit each, no conversion needed. (The code page's
// converter has its own ASCII shortcut.)
bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::uint8_t(c) < 0x80; });
}

bool isAsciiUcs2(const std::uint8_t* data, std::size_t bytes)
{
    // Inspects whole two-byte units only, so a trailing odd byte is never checked, and empty input
    // counts as ASCII.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        if (data[i] >= 0x80 || data[i + 1] != 0)
            return false;
    return true;
}

}  // namespace

std::string utf8FromUcs2(const std::uint8_t* data, std::size_t bytes)
{
    if (isAsciiUcs2(data, bytes)) {
        // Each unit's low byte is the character, so 41 00 42 00 gives "AB"; bytes / 2 drops any
        // odd trailing byte.
        std::string text(bytes / 2, '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char(data[2 * i]);
        return text;
    }
    // Assembled from bytes: the payload need not be aligned for char16_t.
    std::u16string units(bytes / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return QString::fromStdU16String(units).toStdString();
}

Bytes ucs2FromUtf8(const std::string& text)
{
    if (isAscii(text)) {
        Bytes out(text.size() * 2, 0);
        for (std::size_t i = 0; i < text.size(); ++i)
            out[2 * i] = std::uint8_t(text[i]);
        return out;
    }
    const QString s = QString::fromStdString(text);
    // QString sizes count UTF-16 units, so a character beyond U+FFFF becomes a surrogate pair of
    // four bytes.
    Bytes out(std::size_t(s.size()) * 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t unit = s.at(i).unicode();
        out[std::size_t(i) * 2] = std::uint8_t(unit);
        out[std::size_t(i) * 2 + 1] = std::uint8_t(unit >> 8);
    }
    return out;
}

std::string utf8FromCp936(const std::uint8_t* data, std::size_t bytes)
{
    return FromGbk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(bytes))).toStdString();
}

Bytes cp936FromUtf8(const std::string& text)
{
    const QByteArray gbk = ToGbk(QString::fromStdString(text));
    return Bytes(gbk.begin(), gbk.end());
}

std::size_t ucs2Units(const std::string& text)
{
    if (isAscii(text))
        return text.size();
    return std::size_t(QString::fromStdString(text).size());
}

}  // namespace tds
