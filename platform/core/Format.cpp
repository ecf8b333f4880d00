/*
 * Turns numbers and date-times into display text by mask, and typed number text back into a
 * double, with the separators and names held in one shared settings object. A number goes from
 * double to a string of decimal digits, is rounded there to the places its mask section has, and
 * is then laid out by walking that section character by character. Rounding must come before
 * layout, which only places digits. Date masks are walked token by token, and a token that stands
 * for a whole settings format starts a nested walk with a depth limit.
 */
#include "Format.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string_view>

namespace erp {

FormatSettings &formatSettings()
{
    // One instance, built on the first call and handed out by mutable reference, so a change
    // affects the formatting and parsing that follow.
    static FormatSettings settings;
    return settings;
}

namespace {

// A non-negative real as decimal digits: value = 0.<digits> * 10^exponent, at most 15 significant
// digits (what a 64-bit real holds reliably), no leading or trailing zeros; empty digits for 0.
struct Decimal
{
    QString digits;
    int exponent = 0;
};

// For example 1234.5 is written as "1.23450000000000e+03" and becomes digits "12345" with exponent
// 4.
Decimal toDecimal(double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    // The shortest exact form of printf's "%.14e", without the C library's locale and streams:
    // every cell of a grid goes through here.
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer,
                                         buffer + sizeof buffer,
                                         magnitude,
                                         std::chars_format::scientific,
                                         14);
    const std::string_view text(buffer, ec == std::errc() ? size_t(end - buffer) : 0);
    const size_t e = text.find('e');
    // Infinity and NaN are written without an 'e' and would come out as zero here, so formatFloat
    // and floatToStr deal with them before calling.
    if (e == std::string_view::npos)
        return d;
    char digits[24];
    int n = 0;
    for (size_t i = 0; i < e && n < int(sizeof digits); ++i)
        if (text[i] != '.')
            digits[n++] = text[i];
    while (n > 0 && digits[n - 1] == '0')
        --n;
    int exponent = 0;
    // from_chars accepts a minus but no plus sign, so a plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0),
                    text.data() + text.size(),
                    exponent);
    // Scientific form has one digit before the point and Decimal has none, hence one more.
    d.exponent = exponent + 1;
    d.digits = QString::fromLatin1(digits, n);
    return d;
}

// Rounds to `decimals` places after the point, halves away from zero.
Decimal roundDecimal(Decimal d, int decimals)
{
    // The number of leading digits that survive: 2.345 to 2 places has digits "2345" and exponent
    // 1, so keep is 3, and the next digit, 5, lifts "234" to "235".
    const int keep = d.exponent + decimals;
    if (keep >= d.digits.size())
        return d;
    // The first digit lies too far right to affect the last place, as for 0.004 at 1 place, where
    // keep is -1. With keep at 0 the number can still round up: 0.5 at 0 places gives 1.
    if (keep < 0)
        return {};
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString digits = d.digits.left(keep);
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        // The kept digits were all nines, or none were kept, so the carry becomes a new leading
        // digit and the point moves. 9.996 at 2 places goes from "999" to "1000" with exponent 2,
        // which is 10.
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++d.exponent;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        }
    }
    // Restores the rule of no trailing zeros; if nothing is left, the number is zero and its
    // exponent is dropped.
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.isEmpty())
        return {};
    d.digits = digits;
    return d;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Splits a mask into its ';'-separated sections, leaving quoted text alone.
QStringList splitSections(const QString &mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        // Quote marks stay in the section, because scanSection and applySection need them to tell
        // literals from placeholders.
        current += c;
    }
    // Added even when empty, so the list has at least one section and index 0 is valid in
    // formatFloat.
    sections << current;
    return sections;
}

// The layout of one number section.
struct SectionLayout
{
    int integerPlaceholders = 0;
    int forcedIntegerDigits = 0; // from the leftmost integer '0' to the point
    int decimalPlaceholders = 0;
    int forcedDecimals = 0; // up to the last decimal '0'
    bool thousands = false;
};

// Measures a section before any output, since the layout has to know how many placeholders follow.
// "#,##0.0#" gives 4 integer placeholders with 1 forced digit, 2 decimal placeholders with 1
// forced, and grouping on.
SectionLayout scanSection(const QString &section)
{
    SectionLayout layout;
    bool afterPoint = false;
    int firstZero = -1; // index among integer placeholders
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++layout.decimalPlaceholders;
                if (c == QLatin1Char('0'))
                    layout.forcedDecimals = layout.decimalPlaceholders;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = layout.integerPlaceholders;
                ++layout.integerPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            layout.thousands = true;
        }
    }
    // A '#' to the right of the leftmost '0' is forced as well: "0##" shows at least 3 digits.
    if (firstZero >= 0)
        layout.forcedIntegerDigits = layout.integerPlaceholders - firstZero;
    return layout;
}

// Expects a number already rounded to the section's decimal places; digits beyond them would be
// cut off, not rounded.
QString applySection(const QString &section, const Decimal &number, bool minus)
{
    const FormatSettings &fs = formatSettings();
    const SectionLayout layout = scanSection(section);

    // Integer digits of the rounded number, most significant first.
    QString intDigits;
    QString fraction;
    if (!number.digits.isEmpty()) {
        // The exponent splits the digits: "12345" with exponent 4 is 1234 and fraction "5", and
        // "1" with exponent 3 is filled up to "100". "5" with exponent -1 has no integer digits
        // and fraction "05".
        if (number.exponent > 0) {
            intDigits = number.digits.left(number.exponent);
            intDigits = intDigits.leftJustified(number.exponent, QLatin1Char('0'));
            fraction = number.digits.mid(number.exponent);
        } else {
            fraction = QString(-number.exponent, QLatin1Char('0')) + number.digits;
        }
    }
    // Brought to exactly one digit per decimal placeholder, so the indexing below stays in range.
    fraction = fraction.leftJustified(layout.decimalPlaceholders, QLatin1Char('0'), true);
    int shownDecimals = layout.forcedDecimals;
    // Optional decimals show up to the last nonzero one: 1.25 under "0.0##" has fraction "250", so
    // 2 of the 3 places are shown.
    for (int i = layout.decimalPlaceholders - 1; i >= shownDecimals; --i) {
        if (fraction.at(i) != QLatin1Char('0')) {
            shownDecimals = i + 1;
            break;
        }
    }
    const int n = intDigits.size();
    const int shownInteger = std::max(n, layout.forcedIntegerDigits);

    QString out;
    if (minus)
        out += QLatin1Char('-');
    // p counts integer places leftwards from the units at 0. Places beyond the number's own digits
    // are filled with zeros. A separator follows a place whose index is a nonzero multiple of 3,
    // so 1234 gets one after the 1.
    auto emitPosition = [&](int p) {
        out += p < n ? intDigits.at(n - 1 - p) : QLatin1Char('0');
        if (layout.thousands && p > 0 && p % 3 == 0)
            out += fs.thousandSeparator;
    };
    auto emitInteger = [&](int from, int downTo) {
        for (int p = from; p >= downTo; --p) {
            // Passes over a '#' place that has no digit to show.
            if (p < shownInteger)
                emitPosition(p);
        }
    };

    int integerIndex = 0;
    int decimalIndex = 0;
    bool afterPoint = false;
    bool integerDone = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++decimalIndex;
                if (decimalIndex <= shownDecimals)
                    out += fraction.at(decimalIndex - 1);
            } else {
                // Under "#,##0" the number 1234567 has 7 places to show and 4 placeholders, so the
                // first one emits places 6 to 3 and the others one each. For 12 the first two
                // placeholders emit nothing.
                const int p = layout.integerPlaceholders - 1 - integerIndex;
                // The first placeholder also carries the digits the mask has no room for.
                emitInteger(integerIndex == 0 ? shownInteger - 1 : p, p);
                ++integerIndex;
                integerDone = true;
            }
        } else if (c == QLatin1Char('.')) {
            if (afterPoint)
                continue;
            afterPoint = true;
            // A mask such as ".00" has no integer placeholder, so the integer digits are written
            // when the point is met. 0.5 has none and starts with the separator.
            if (!integerDone && layout.integerPlaceholders == 0) {
                emitInteger(shownInteger - 1, 0);
                integerDone = true;
            }
            // With no decimals to show, the separator is left out too: 3 under "0.##" reads "3".
            if (shownDecimals > 0)
                out += fs.decimalSeparator;
        } else if (c == QLatin1Char(',')) {
            // grouping flag only
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString formatFloat(const QString &mask, double value)
{
    if (mask.isEmpty())
        return floatToStr(value);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QStringList sections = splitSections(mask);
    // The section is picked from the value before rounding, so a small negative that rounds to
    // zero still uses the negative section if there is one. A missing or empty section falls back
    // to the first.
    int index = 0;
    if (value == 0)
        index = 2;
    else if (value < 0)
        index = 1;
    if (index >= sections.size() || sections.at(index).isEmpty())
        index = 0;
    const QString &section = sections.at(index);
    const int decimals = scanSection(section).decimalPlaceholders;
    const Decimal rounded = roundDecimal(toDecimal(std::fabs(value)), decimals);
    // A value that rounds to zero shows no sign.
    const bool minus = value < 0 && index == 0 && !rounded.digits.isEmpty();
    return applySection(section, rounded, minus);
}

QString upperAscii(QString text)
{
    for (QChar &c : text) {
        // Tests the range by hand, since QChar::toUpper would change accented letters too.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

QString floatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Keys, codes and counts: a whole number within 15 digits reads the same as its integer.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    const Decimal d = toDecimal(std::fabs(value));
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const QChar point = formatSettings().decimalSeparator;
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // This exponent is one above the scientific one, so the branch takes magnitudes from 1e15 up
    // and those below 0.00001. With the default separator 1.5e20 gives "1,5E20".
    if (d.exponent > 15 || d.exponent < -4) {
        out += d.digits.at(0);
        if (d.digits.size() > 1)
            out += point + d.digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
        return out;
    }
    // 0.05 is "5" with exponent -1, so one zero goes between the separator and the digit.
    if (d.exponent <= 0) {
        out += QLatin1Char('0') + QString(point) + QString(-d.exponent, QLatin1Char('0'))
               + d.digits;
    } else if (d.digits.size() <= d.exponent) {
        // Reached when the fraction falls outside the 15 digits: 123456789012345.25 reads
        // "123456789012345".
        out += d.digits.leftJustified(d.exponent, QLatin1Char('0'));
    } else {
        out += d.digits.left(d.exponent) + point + d.digits.mid(d.exponent);
    }
    return out;
}

namespace {

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Counts the run of the same letter (any case) starting at i.
int runLength(const QString &mask, int i)
{
    const QChar c = mask.at(i).toUpper();
    int n = 1;
    while (i + n < mask.size() && mask.at(i + n).toUpper() == c)
        ++n;
    return n;
}

bool startsWithNoCase(const QString &mask, int i, QLatin1String what)
{
    // Near the end of the mask mid() returns fewer characters, which then do not match.
    return mask.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// True when the mask has an am/pm specifier outside quotes: hours then use the 12-hour clock.
bool usesTwelveHours(const QString &mask)
{
    QChar quote;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (startsWithNoCase(mask, i, QLatin1String("am/pm"))
                   || startsWithNoCase(mask, i, QLatin1String("a/p"))
                   || startsWithNoCase(mask, i, QLatin1String("ampm"))) {
            return true;
        }
    }
    return false;
}

// Declared ahead because it and formatTokens call each other: t, c and ddddd expand to masks that
// are formatted in turn, one depth further down.
QString formatDateTimeAt(const QString &mask, const QDateTime &value, int depth);

QString formatTokens(const QString &mask, const QDateTime &value, int depth)
{
    const FormatSettings &fs = formatSettings();
    const QDate date = value.date();
    const QTime time = value.time();
    // Decided for the whole mask first, because the am/pm mark may come after the hour it affects.
    const bool twelve = usesTwelveHours(mask);
    QString out;
    QChar lastToken;
    int i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        if (isQuote(c)) {
            // A quote that is not closed makes the rest of the mask literal.
            const int end = mask.indexOf(c, i + 1);
            const int stop = end < 0 ? mask.size() : end;
            out += mask.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        QChar token = c.toUpper();
        // An m that follows an hour means minutes: in "hh:mm" the colon does not reset lastToken.
        // The run is then remembered as N, so a later m is a month again.
        if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
            token = QLatin1Char('N');
        if (token.isLetter() && token.unicode() < 128)
            lastToken = token;
        // Separators count one at a time, so each one in a row is written.
        const int count = token.isLetter() ? runLength(mask, i) : 1;
        switch (token.unicode()) {
        case 'Y':
            out += count <= 2 ? twoDigits(date.year() % 100)
                              : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'M':
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += twoDigits(date.month());
            else if (count == 3)
                out += fs.shortMonthNames.value(date.month() - 1);
            else
                out += fs.longMonthNames.value(date.month() - 1);
            break;
        // Qt numbers the days from Monday 1 to Sunday 7; the remainder by 7 moves Sunday to 0,
        // where the name lists start. Five letters expand to the short date format, six or more to
        // the long one.
        case 'D':
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += twoDigits(date.day());
            else if (count == 3)
                out += fs.shortDayNames.value(date.dayOfWeek() % 7);
            else if (count == 4)
                out += fs.longDayNames.value(date.dayOfWeek() % 7);
            else if (count == 5)
                out += formatDateTimeAt(fs.shortDateFormat, value, depth + 1);
            else
                out += formatDateTimeAt(fs.longDateFormat, value, depth + 1);
            break;
        case 'H': {
            int hour = time.hour();
            if (twelve) {
                // Hours 0 and 12 both read 12, and 13 reads 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += count == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case 'N':
            out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 'S':
            out += count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'Z':
            out += count < 3 ? QString::number(time.msec())
                             : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            break;
        case 'T':
            out += formatDateTimeAt(count == 1 ? fs.shortTimeFormat : fs.longTimeFormat,
                                    value,
                                    depth + 1);
            break;
        case 'C':
            out += formatDateTimeAt(QStringLiteral("c"), value, depth + 1);
            break;
        // Each mark advances i by its own length and skips the common step at the end of the loop,
        // because count covers just the run of a's.
        case 'A': {
            const bool pm = time.hour() >= 12;
            if (startsWithNoCase(mask, i, QLatin1String("am/pm"))) {
                // The specifier's own case decides the text's case.
                const QString ampm = mask.mid(pm ? i + 3 : i, 2);
                out += ampm;
                i += 5;
                continue;
            }
            if (startsWithNoCase(mask, i, QLatin1String("a/p"))) {
                out += mask.at(pm ? i + 2 : i);
                i += 3;
                continue;
            }
            if (startsWithNoCase(mask, i, QLatin1String("ampm"))) {
                out += pm ? fs.timePmString : fs.timeAmString;
                i += 4;
                continue;
            }
            // Copied singly, not as a run, so a mark that starts at the next letter is still
            // recognised.
            out += c;
            i += 1;
            continue;
        }
        case '/':
            out += fs.dateSeparator;
            break;
        case ':':
            out += fs.timeSeparator;
            break;
        default:
            out += c;
            i += 1;
            continue;
        }
        i += count;
    }
    return out;
}

QString formatDateTimeAt(const QString &mask, const QDateTime &value, int depth)
{
    // Settings that refer to themselves must not recurse for ever.
    if (depth > 4)
        return {};
    if (mask.isEmpty() || mask.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0) {
        QString out = formatTokens(formatSettings().shortDateFormat, value, depth + 1);
        if (value.time() != QTime(0, 0))
            out += QLatin1Char(' ')
                   + formatTokens(formatSettings().longTimeFormat, value, depth + 1);
        return out;
    }
    return formatTokens(mask, value, depth);
}

} // namespace

QString formatDateTime(const QString &mask, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    return formatDateTimeAt(mask, value, 0);
}

QString formatValue(const Value &value, const QString &mask)
{
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Bytes:
        return {};
    case Value::Type::Integer:
        // Without a mask the integer is written with all its digits; with one it passes through a
        // double and the 15-digit limit of toDecimal.
        return mask.isEmpty() ? QString::number(value.toInt())
                              : formatFloat(mask, value.toDouble());
    case Value::Type::Real:
        return formatFloat(mask, value.toDouble());
    case Value::Type::DateTime:
        return formatDateTime(mask, value.toDateTime());
    case Value::Type::Text:
        return value.toString();
    }
    return {};
}

// Rewrites the text into C number form and converts that: with the default separators "-1.234,56"
// becomes "-1234.56". out is assigned only on success, so the caller's value survives a failure.
bool parseFloat(const QString &text, double &out)
{
    const FormatSettings &fs = formatSettings();
    const QString t = text.trimmed();
    QString normal;
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        normal += t.at(i++);
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit also accepts digits of other scripts; the limit leaves the ASCII ones.
        if (c.isDigit() && c.unicode() < 128) {
            normal += c;
            ++digits;
        } else if (c == fs.decimalSeparator && !point) {
            point = true;
            normal += QLatin1Char('.');
        } else if (c == fs.thousandSeparator && !point && digits > 0 && i + 1 < t.size()
                   && t.at(i + 1).isDigit()) {
            // grouping inside the integer part
        } else {
            // i stays on the first character that does not fit. An exponent may start there; any
            // other remainder fails the length check below, so "1." is refused, as no digit
            // follows its separator.
            break;
        }
    }
    // Refuses empty text, a lone sign and a lone separator.
    if (digits == 0)
        return false;
    // "1,5E3" becomes "1.5e3", which is 1500; an E without digits after it is refused.
    if (i < t.size() && (t.at(i) == QLatin1Char('E') || t.at(i) == QLatin1Char('e'))) {
        normal += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
            normal += t.at(i++);
        int expDigits = 0;
        for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i, ++expDigits)
            normal += t.at(i);
        if (expDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(normal, &ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

} // namespace erp
