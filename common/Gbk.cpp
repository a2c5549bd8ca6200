#include "common/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

namespace {

// Opening a converter loads its module from disk; keep one per direction and thread.
struct ConverterCache {
    std::map<std::string, iconv_t> open;
    ~ConverterCache()
    {
        for (const auto& entry : open)
            iconv_close(entry.second);
    }
    iconv_t get(const char* to, const char* from)
    {
        const std::string key = std::string(to) + '<' + from;
        const auto it = open.find(key);
        if (it != open.end())
            return it->second;
        const iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1))
            open.emplace(key, cd);
        return cd;
    }
};

// Converts with glibc's iconv; on an invalid sequence writes the replacement and goes on.
std::string Convert(const char* to, const char* from, const QByteArray& input,
                    const std::string& replacement, int unitSize)
{
    thread_local ConverterCache converters;
    iconv_t cd = converters.get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (rc == size_t(-1) && errno != E2BIG) {
            out += replacement;  // EILSEQ or EINVAL: skip one unit and go on
            const size_t skip = std::min(inLeft, size_t(unitSize));
            in += skip;
            inLeft -= skip;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return out;
}

// GBK has nothing outside the BMP; one '?' per such character, not one per UTF-16 unit.
QString WithoutSupplementary(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        out += pair ? QChar(u'?') : text[i];
        i += pair ? 1 : 0;
    }
    return out;
}

// ASCII is the same bytes in GBK: most fields are plain ASCII and need no converter.
bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

}  // namespace

QByteArray ToGbk(const QString& input)
{
    if (IsAscii(input))
        return input.toLatin1();
    const QString text = WithoutSupplementary(input);
    const QByteArray ucs = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const std::string out = Convert("GBK", "UTF-16LE", ucs, "?", 2);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString FromGbk(const QByteArray& bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    const std::string out = Convert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD", 1);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}
