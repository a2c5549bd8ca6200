#pragma once
// Date and time texts as SQL Server reads them for datetime with the us_english language:
// numeric dates in the order SET DATEFORMAT gives, month names, year-first and unseparated
// forms, and times with or without AM/PM.
#include <optional>
#include <string>

namespace sqlengine {

// The order of day, month and year in a numeric date such as 3/1/24.
enum class DateOrder { Mdy, Dmy, Ymd, Ydm, Myd, Dym };

// "mdy", "DMY", ...; nullopt for anything else.
std::optional<DateOrder> dateOrderNamed(const std::string& name);

// year, month, day, hour, minute, second, millisecond of a valid datetime
// (1753-01-01 to 9999-12-31); false when the text is none.
bool parseDateText(const std::string& text, DateOrder order, int fields[7]);

}  // namespace sqlengine
