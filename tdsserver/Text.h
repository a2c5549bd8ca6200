#pragma once
// Text on the wire: UCS-2 little-endian (surrogate pairs kept) and the single-byte and
// double-byte code page 936 of the server's collation. The program itself works in UTF-8.
#include "tdsserver/Bytes.h"

#include <string>

namespace tds {

std::string utf8FromUcs2(const std::uint8_t* data, std::size_t bytes);
Bytes ucs2FromUtf8(const std::string& text);
std::string utf8FromCp936(const std::uint8_t* data, std::size_t bytes);
Bytes cp936FromUtf8(const std::string& text);
// UTF-16 code units in text (the length a client sees for an nvarchar).
std::size_t ucs2Units(const std::string& text);

}  // namespace tds
