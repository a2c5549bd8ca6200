/*
 * Turns a date-and-time text into year, month, day, hour, minute, second and millisecond fields.
 * parseDateText trims the text and zeroes the fields. Unless the text looks like a time alone, it
 * then tries the year-first, month-name and numeric date readers in that order over one Reader;
 * the first two rewind the Reader when they fail, so each reader starts at the beginning. Whatever
 * follows the date after a blank or 'T' must be a time of day, and validFields finally checks
 * ranges and leap days. dateOrderNamed maps a DATEFORMAT name onto DateOrder.
 */
#include "sqlengine/DateText.h"

#include <cctype>
#include <cstring>

namespace sqlengine {
namespace {

// A text read from left to right; every reader leaves the position alone when it fails.
class Reader {
public:
    // The reader keeps a reference, so the string must outlive it; parseDateText passes its local
    // trimmed copy, which does.
    explicit Reader(const std::string& text) : s_(text) {}

    bool atEnd() const { return p_ == s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[p_]; }
    bool isDigit() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    bool isLetter() const { return std::isalpha(static_cast<unsigned char>(peek())) != 0; }

    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++p_;
        return true;
    }
    bool acceptAny(const char* set, char& which)
    {
        // The atEnd test is needed because strchr also finds the set's terminating '\0', which
        // peek returns past the end.
        if (atEnd() || !std::strchr(set, peek()))
            return false;
        which = s_[p_++];
        return true;
    }
    void skipBlanks()
    {
        while (peek() == ' ')
            ++p_;
    }
    // A run of digits: its value and how many there were (at most nine read).
    bool number(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        // Stopping at nine digits keeps value below 10^9, within int; any further digits stay
        // unread. Example: "20240301" gives value 20240301 with digits 8.
        while (isDigit() && digits < 9) {
            value = value * 10 + (s_[p_++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    std::string word()
    {
        std::string w;
        while (isLetter())
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(s_[p_++])));
        return w;
    }
    std::size_t position() const { return p_; }
    void rewind(std::size_t p) { p_ = p; }

private:
    const std::string& s_;
    std::size_t p_ = 0;
};

struct Date {
    int year = 1900, month = 1, day = 1;
};

int monthNamed(const std::string& w)
{
    static const char* const names[]
        = {"january", "february", "march",     "april",   "may",      "june",
           "july",    "august",   "september", "october", "november", "december"};
    if (w.size() < 3)
        return 0;
    // A word of three or more letters matches the month it begins: "mar", "marc" and "march" give
    // 3, "sept" gives 9; a word longer than the name fails at the name's terminator.
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(names[m], w.c_str(), w.size()) == 0)
            return m + 1;
    return 0;
}

// Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999.
int fullYear(int value, int digits)
{
    if (digits > 2)
        return value;
    return value < 50 ? 2000 + value : 1900 + value;
}

bool validYearDigits(int digits)
{
    return digits == 1 || digits == 2 || digits == 4;
}

// 3/1/2024, 1.3.24, 1-3-2024 in the order SET DATEFORMAT gives; the separators must agree.
bool numericDate(Reader& r, DateOrder order, Date& d)
{
    int v[3], n[3];
    char sep = 0;
    if (!r.number(v[0], n[0]) || !r.acceptAny("/-.", sep) || !r.number(v[1], n[1]) || !r.accept(sep)
        || !r.number(v[2], n[2]))
        return false;
    // Each holds the index in v and n of that part: with Dmy, "3/1/24" takes day 3, month 1 and
    // year 24, giving 2024-01-03.
    int month = 0, day = 0, year = 0;  // positions in v
    switch (order) {
    case DateOrder::Mdy:
        month = 0, day = 1, year = 2;
        break;
    case DateOrder::Dmy:
        day = 0, month = 1, year = 2;
        break;
    case DateOrder::Ymd:
        year = 0, month = 1, day = 2;
        break;
    case DateOrder::Ydm:
        year = 0, day = 1, month = 2;
        break;
    case DateOrder::Myd:
        month = 0, year = 1, day = 2;
        break;
    case DateOrder::Dym:
        day = 0, year = 1, month = 2;
        break;
    }
    // Month and day take at most two digits; out-of-range values such as month 13 are left to
    // validFields.
    if (n[month] > 2 || n[day] > 2 || !validYearDigits(n[year]))
        return false;
    d = Date {fullYear(v[year], n[year]), v[month], v[day]};
    return true;
}

// 20240301, 2024-03-01, 2024/3/1, 2024.03.01: always year, month, day.
bool yearFirstDate(Reader& r, Date& d)
{
    const std::size_t start = r.position();
    int v = 0, n = 0;
    if (!r.number(v, n))
        return false;
    // The parts are split arithmetically: 20240301 gives 2024, 20240301/100%100 = 3 and 1; 240301
    // gives 24, read as 2024, then 3 and 1.
    if (n == 8 || n == 6) {  // yyyymmdd, yymmdd
        d = Date {n == 8 ? v / 10000 : fullYear(v / 10000, 2), v / 100 % 100, v % 100};
        return true;
    }
    // Only when the four digits are the whole text, giving January 1 of that year.
    if (n == 4 && r.atEnd()) {  // a year alone
        d = Date {v, 1, 1};
        return true;
    }
    char sep = 0;
    int m = 0, dd = 0, nm = 0, nd = 0;
    if (n == 4 && r.acceptAny("/-.", sep) && r.number(m, nm) && nm <= 2 && r.accept(sep)
        && r.number(dd, nd) && nd <= 2) {
        d = Date {v, m, dd};
        return true;
    }
    // Undoes any digits or separator read above, so the month-name reader starts at the beginning.
    r.rewind(start);
    return false;
}

// Mar 1 2024, March 1, 2024, Mar 2024, 1 Mar 2024, 01-Mar-24, 2024 Mar 1.
bool alphabeticDate(Reader& r, Date& d)
{
    const std::size_t start = r.position();
    // Skips blanks, at most one of , - / . and blanks again; the separator is optional, so "Mar 1
    // 2024" and "Mar-1-2024" read alike.
    auto separator = [&r] {
        char c = 0;
        r.skipBlanks();
        r.acceptAny(",-/.", c);
        r.skipBlanks();
    };
    int a = 0, na = 0;
    if (r.isLetter()) {  // Mon [d][,] [yy]yy
        const int month = monthNamed(r.word());
        separator();
        int b = 0, nb = 0;
        if (month == 0 || !r.number(a, na))
            return r.rewind(start), false;
        // Four digits right after the month are a year with day 1: "March 2024" gives 2024-03-01.
        if (na == 4) {  // Mon yyyy
            d = Date {a, month, 1};
            return true;
        }
        separator();
        if (na > 2 || !r.number(b, nb) || !validYearDigits(nb))
            return r.rewind(start), false;
        d = Date {fullYear(b, nb), month, a};
        return true;
    }
    if (!r.number(a, na))
        return false;
    separator();
    const int month = r.isLetter() ? monthNamed(r.word()) : 0;
    if (month == 0)
        return r.rewind(start), false;
    separator();
    if (na == 4) {  // yyyy Mon [d]
        int day = 1, nd = 0;
        // number cannot fail once isDigit holds, so only a day of three or more digits is
        // rejected; with no day the day stays 1.
        if (r.isDigit() && (!r.number(day, nd) || nd > 2))
            return r.rewind(start), false;
        d = Date {a, month, day};
        return true;
    }
    int y = 0, ny = 0;
    if (na > 2 || !r.number(y, ny) || !validYearDigits(ny))
        return r.rewind(start), false;
    d = Date {fullYear(y, ny), month, a};
    return true;
}

// hh:mm[:ss[.fff|:fff]] [AM|PM], or hh AM|PM.
bool timeOfDay(Reader& r, int f[7])
{
    int n = 0;
    if (!r.number(f[3], n) || n > 2)
        return false;
    bool minutes = false;
    if (r.accept(':')) {
        if (!r.number(f[4], n) || n > 2)
            return false;
        minutes = true;
        if (r.accept(':')) {
            if (!r.number(f[5], n) || n > 2)
                return false;
            if (r.accept('.')) {
                // Digits are weighted 100, 10, 1 and then 0: ".5" gives 500 ms and ".1234" gives
                // 123. The sum adds to f[6], which parseDateText zeroes beforehand.
                for (int scale = 100; r.isDigit(); scale /= 10)
                    f[6] += (r.peek() - '0') * scale, r.rewind(r.position() + 1);
            } else if (r.accept(':')) {
                // After a colon the digits are milliseconds as written: ":5" gives 5 ms.
                if (!r.number(f[6], n) || n > 3)
                    return false;
            }
        }
    }
    r.skipBlanks();
    const std::string meridian = r.word();
    // A lone hour with neither minutes nor AM/PM is not a time, so "2024-03-01 10" fails.
    if (meridian.empty())
        return minutes;
    // Hours above 12 take no AM or PM; after this check 12 AM becomes 0, 12 PM stays 12 and 3 PM
    // becomes 15.
    if ((meridian != "am" && meridian != "pm") || f[3] > 12)
        return false;
    if (f[3] == 12)
        f[3] = 0;
    if (meridian == "pm")
        f[3] += 12;
    return true;
}

bool validFields(const int f[7])
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is range-checked before it indexes days; February allows 29 here and the leap test
    // below narrows it.
    if (f[0] < 1753 || f[0] > 9999 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > days[f[1] - 1])
        return false;
    const bool leap = (f[0] % 4 == 0 && f[0] % 100 != 0) || f[0] % 400 == 0;
    if (f[1] == 2 && f[2] == 29 && !leap)
        return false;
    return f[3] < 24 && f[4] < 60 && f[5] < 60 && f[6] < 1000;
}

bool looksLikeTime(const std::string& s)
{
    // One or two digits, optional spaces, then a colon or a letter with at most two characters
    // left: "10:30", "3pm" and "10 PM" qualify, "10 Mar 2024" and "10/3/24" do not.
    std::size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    if (i == 0 || i > 2)
        return false;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i < s.size() && (s[i] == ':' || std::isalpha(static_cast<unsigned char>(s[i])))
           && (s[i] == ':' || s.size() - i <= 2);
}

}  // namespace

std::optional<DateOrder> dateOrderNamed(const std::string& name)
{
    // Listed in DateOrder's declared order, so an index converts straight to the matching value.
    static const char* const names[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
    if (name.size() != 3)
        return std::nullopt;
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 6; ++i)
        if (lower == names[i])
            return static_cast<DateOrder>(i);
    return std::nullopt;
}

bool parseDateText(const std::string& text, DateOrder order, int f[7])
{
    std::size_t a = text.find_first_not_of(" \t\r\n");
    std::size_t b = text.find_last_not_of(" \t\r\n");
    // A text of only whitespace becomes empty, since find_first_not_of then gives npos.
    const std::string s = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    // Zeroing makes missing time parts come out as 0 and gives timeOfDay's fraction sum its
    // starting value.
    for (int k = 0; k < 7; ++k)
        f[k] = 0;
    Reader r(s);
    Date d;  // an empty text or a time alone is on 1900-01-01
    bool yearFirst = false;
    if (!s.empty() && !looksLikeTime(s)) {
        // Year-first goes first, so 2024-03-01 reads as year, month and day whatever the order
        // setting.
        yearFirst = yearFirstDate(r, d);
        if (!yearFirst && !alphabeticDate(r, d) && !numericDate(r, order, d))
            return false;
        // The date must end the text or be followed by a space, or by 'T' only after a year-first
        // date, as in 2024-03-01T10:00.
        if (!r.atEnd() && !(r.peek() == ' ' || (yearFirst && r.peek() == 'T')))
            return false;
        if (!r.accept('T'))
            r.skipBlanks();
    }
    if (!r.atEnd() && !timeOfDay(r, f))
        return false;
    r.skipBlanks();
    f[0] = d.year;
    f[1] = d.month;
    f[2] = d.day;
    // Leftover characters after the time fail here. Example: "2024-03-01T13:45:30.5" gives 2024,
    // 3, 1, 13, 45, 30, 500.
    return r.atEnd() && validFields(f);
}

}  // namespace sqlengine
