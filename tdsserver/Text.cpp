#include "tdsserver/Text.h"

#include "common/Gbk.h"

#include <QString>

namespace tds {

std::string utf8FromUcs2(const std::uint8_t* data, std::size_t bytes)
{
    // Assembled from bytes: the payload need not be aligned for char16_t.
    std::u16string units(bytes / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return QString::fromStdU16String(units).toStdString();
}

Bytes ucs2FromUtf8(const std::string& text)
{
    const QString s = QString::fromStdString(text);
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
    return std::size_t(QString::fromStdString(text).size());
}

}  // namespace tds
