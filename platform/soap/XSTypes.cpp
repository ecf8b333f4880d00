/*
 * Holds decimal and date-time values in the XML Schema text forms and converts between text and
 * fields. For both types, parse() does the checking and returns nothing on bad text, while the
 * constructor taking text calls parse() and turns that nothing into a SoapMessageError carrying
 * the rejected text. A decimal is stored only as canonical text, so everything that builds one
 * from input, fromDouble() included, goes through parse(). A date-time is read strictly left to
 * right by small helpers that share one position, and text() writes the fields back in the same
 * layout.
 */
#include "soap/XSTypes.h"

#include "soap/SoapError.h"
#include "soap/WireFormat.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace erp::soap {

namespace {

// Accepts ASCII digits only, whatever the locale; bytes of multi-byte UTF-8 characters simply fail
// the test.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view s, std::size_t &pos, std::size_t count, int &value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(s[pos + i]))
            return false;
        value = value * 10 + (s[pos + i] - '0');
    }
    // The position moves only after every digit was read, so a failed call leaves it in place,
    // though value may already hold a partial number.
    pos += count;
    return true;
}

bool expect(std::string_view s, std::size_t &pos, char c)
{
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

// The month must be 1 to 12, because it indexes the table directly. By the leap rule 2000 and 2024
// give February 29 days, while 1900 gives 28.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

XSDecimal::XSDecimal(std::string_view text)
{
    auto parsed = parse(text);
    if (!parsed)
        throw SoapMessageError(SoapMessageError::Reason::BadValue,
                               "Valor decimal inválido: \"" + std::string(text) + "\"",
                               {},
                               std::string(text));
    *this = std::move(*parsed);
}

// Reduces every spelling of a number to one text, which lets the defaulted operator== compare
// values by comparing strings: "+007.50" becomes "7.5", and ".5" becomes "0.5".
std::optional<XSDecimal> XSDecimal::parse(std::string_view text)
{
    text = wire::trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{}
                                                                : text.substr(point + 1);
    // A lone sign or a lone point has no digits and is rejected here, whereas "5." and ".5" pass
    // with one side empty.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    for (const char c : whole)
        if (!isDigit(c))
            return std::nullopt;
    // A second point ends up in the fraction and fails here, as does an exponent.
    for (const char c : fraction)
        if (!isDigit(c))
            return std::nullopt;
    // The last digit is kept even when it is zero, so "000" becomes "0" and not an empty text.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    std::string canonical(whole.empty() ? "0" : whole);
    if (!fraction.empty())
        canonical += "." + std::string(fraction);
    // The sign is decided after the zeros are trimmed, so "-0.00" has already become "0" and loses
    // its minus.
    if (negative && canonical != "0")
        canonical.insert(0, "-");
    XSDecimal d;
    d.m_text = std::move(canonical);
    return d;
}

XSDecimal XSDecimal::fromDouble(double value)
{
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // tiniest ones need over 300 zeros after it.
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer,
                                         buffer + sizeof buffer,
                                         value,
                                         std::chars_format::fixed);
    if (ec != std::errc())
        throw SoapMessageError(SoapMessageError::Reason::BadValue,
                               "Valor decimal inválido: " + wire::formatDouble(value));
    // Infinity and NaN are written by to_chars without an error, as letters; the constructor then
    // rejects them by throwing.
    return XSDecimal(std::string_view(buffer, std::size_t(end - buffer)));
}

double XSDecimal::toDouble() const
{
    return std::strtod(m_text.c_str(), nullptr);
}

XSDateTime::XSDateTime(std::string_view text)
{
    auto parsed = parse(text);
    if (!parsed)
        throw SoapMessageError(SoapMessageError::Reason::BadValue,
                               "Data e hora inválida: \"" + std::string(text) + "\"",
                               {},
                               std::string(text));
    *this = *parsed;
}

std::optional<XSDateTime> XSDateTime::parse(std::string_view text)
{
    text = wire::trimBlanks(text);
    XSDateTime d;
    std::size_t pos = 0;
    // The chain stops at the first mismatch, and each field needs its full width, so "2024-2-9"
    // fails at the month.
    if (!readDigits(text, pos, 4, d.year) || !expect(text, pos, '-')
        || !readDigits(text, pos, 2, d.month) || !expect(text, pos, '-')
        || !readDigits(text, pos, 2, d.day) || !expect(text, pos, 'T')
        || !readDigits(text, pos, 2, d.hour) || !expect(text, pos, ':')
        || !readDigits(text, pos, 2, d.minute) || !expect(text, pos, ':')
        || !readDigits(text, pos, 2, d.second))
        return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        int ticks = 0;
        while (pos < text.size() && isDigit(text[pos])) {
            // Beyond 100 ns the digits are dropped.
            if (digits < 7)
                ticks = ticks * 10 + (text[pos] - '0');
            // Dropped digits are still counted, so the padding below does nothing once seven or
            // more were read.
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        // Scales a short fraction up to 100 ns units: ".05" gives 5 after two digits, and five
        // more factors of ten make it 500000.
        for (int i = digits; i < 7; ++i)
            ticks *= 10;
        d.ticks = ticks;
    }
    if (pos < text.size()) {
        if (text[pos] == 'Z') {
            ++pos;
            d.zone = Zone::Utc;
        } else if (text[pos] == '+' || text[pos] == '-') {
            const int sign = text[pos] == '-' ? -1 : 1;
            ++pos;
            int hours = 0;
            int minutes = 0;
            // The limit applies to the total, so 14:00 (840 minutes) passes and 14:01 (841) does
            // not. The sign is applied afterwards: "-03:00" is stored as -180.
            if (!readDigits(text, pos, 2, hours) || !expect(text, pos, ':')
                || !readDigits(text, pos, 2, minutes) || minutes > 59
                || hours * 60 + minutes > 14 * 60)
                return std::nullopt;
            d.zone = Zone::Offset;
            d.offsetMinutes = sign * (hours * 60 + minutes);
        } else {
            return std::nullopt;
        }
    }
    // Anything left after the zone makes the whole text invalid.
    if (pos != text.size())
        return std::nullopt;
    // The month is checked before daysInMonth() uses it as an index, so this order must stay. Hour
    // 24 and second 60 are rejected.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1
        || d.day > daysInMonth(d.year, d.month) || d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

std::string XSDateTime::text() const
{
    char buffer[64];
    std::snprintf(buffer,
                  sizeof buffer,
                  "%04d-%02d-%02dT%02d:%02d:%02d",
                  year,
                  month,
                  day,
                  hour,
                  minute,
                  second);
    std::string out(buffer);
    if (ticks > 0) {
        // The leading zeros carry the place value: 500000 ticks print as "0500000" and are trimmed
        // to ".05". The trimming loop ends because ticks above zero leave a nonzero digit.
        std::snprintf(buffer, sizeof buffer, "%07d", ticks);
        std::string fraction(buffer);
        while (fraction.back() == '0')
            fraction.pop_back();
        out += "." + fraction;
    }
    if (zone == Zone::Utc) {
        out += 'Z';
    } else if (zone == Zone::Offset) {
        // The sign is written separately, because division and remainder of a negative total would
        // both be negative: -90 becomes 90 and is written "-01:30".
        const int total = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
        std::snprintf(buffer,
                      sizeof buffer,
                      "%c%02d:%02d",
                      offsetMinutes < 0 ? '-' : '+',
                      total / 60,
                      total % 60);
        out += buffer;
    }
    return out;
}

} // namespace erp::soap
