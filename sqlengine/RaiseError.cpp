#include "sqlengine/RaiseError.h"

#include "sqlengine/Script.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace sqlengine {

namespace {

std::string formatOne(const std::string& spec, char conversion, const Value& v)
{
    char buf[512];
    std::string format = "%" + spec;
    if (conversion == 's') {
        std::string text = isNull(v) ? "(null)" : valueText(v);
        std::snprintf(buf, sizeof buf, (format + "s").c_str(), text.c_str());
        return buf;
    }
    long long n = 0;
    if (auto* i = std::get_if<std::int64_t>(&v))
        n = *i;
    else if (auto* d = std::get_if<double>(&v))
        n = static_cast<long long>(*d);
    else if (isNull(v))
        return "(null)";
    if (conversion == 'c') {
        std::snprintf(buf, sizeof buf, (format + "c").c_str(), static_cast<int>(n));
        return buf;
    }
    std::string length
        = conversion == 'd' || conversion == 'i' ? "lld" : std::string("ll") + conversion;
    std::snprintf(buf, sizeof buf, (format + length).c_str(), n);
    return buf;
}

}  // namespace

std::string formatRaiserror(const std::string& format, const std::vector<Value>& args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ 0#", format[j]))
            ++j;
        while (j < format.size()
               && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
            ++j;
        std::string spec = format.substr(i + 1, j - i - 1);
        if (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'I'))
            ++j;  // size prefixes (ld, I64d) read as the value's own size
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
            ++j;
        if (j >= format.size() || !std::strchr("diusxXoc", format[j])) {
            out += format[i];
            continue;
        }
        Value v = next < args.size() ? args[next] : Value {std::monostate {}};
        ++next;
        out += formatOne(spec, format[j], v);
        i = j;
    }
    return out;
}

}  // namespace sqlengine
