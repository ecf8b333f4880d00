/*
 * Converts values between PostgreSQL's wire forms and the module's own values, in both directions.
 * On the way in, a column's type oid selects a field type, and that type selects how the text of
 * each value is parsed. On the way out, values become the parallel arrays that libpq expects for
 * parameters, or the text of one array literal. Both outgoing paths share the helpers for reals
 * and date-times, so a value is written the same way in either, apart from whole-number reals in
 * arrays.
 */
#include "PgTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace erp::db::pg {

namespace {

// Type oids of the PostgreSQL catalogue (pg_type.dat); stable across server versions.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kDate = 1082;
constexpr Oid kTimestamp = 1114;
constexpr Oid kTimestampTz = 1184;
constexpr Oid kNumeric = 1700;

/// Reads `count` digits at `p` (bounded by `end`); false when they are not there.
bool readDigits(const char *&p, const char *end, int count, int &out)
{
    // The pointer moves past the digits already read even on failure, so a caller that gets false
    // must not go on parsing from it as if nothing had been read.
    out = 0;
    for (int i = 0; i < count; ++i) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        out = out * 10 + (*p++ - '0');
    }
    return true;
}

/// Parses the server's ISO date and time forms ("2024-01-31", "2024-01-31 08:30:00.25",
/// "2024-01-31 08:30:00-03"). A zoned value becomes local time; infinities give null.
Value parseDateTime(const char *text, int length)
{
    const char *p = text;
    const char *end = text + length;
    int year = 0;
    int digits = 0;
    // The year is read to its last digit instead of a fixed four, because the server writes years
    // after 9999 with more digits.
    while (p < end && *p >= '0' && *p <= '9') {
        year = year * 10 + (*p++ - '0');
        ++digits;
    }
    int month = 0;
    int day = 0;
    if (digits < 4 || p >= end || *p++ != '-' || !readDigits(p, end, 2, month) || p >= end
        || *p++ != '-' || !readDigits(p, end, 2, day))
        return {}; // "infinity" and anything unexpected
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    int offset = 0;
    bool zoned = false;
    // The digit after the space is required so that the space before "BC" in "0044-03-15 BC" is
    // not taken for the start of a time. A plain date skips this block and gets midnight.
    if (p < end && *p == ' ' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
        ++p;
        if (!readDigits(p, end, 2, hour) || p >= end || *p++ != ':'
            || !readDigits(p, end, 2, minute) || p >= end || *p++ != ':'
            || !readDigits(p, end, 2, second))
            return {};
        if (p < end && *p == '.') {
            ++p;
            // The first decimal counts hundreds of milliseconds: ".25" gives 2 * 100 + 5 * 10 =
            // 250. After three digits the scale is 0, so microseconds are read past and cut off,
            // not rounded.
            int scale = 100;
            while (p < end && *p >= '0' && *p <= '9') {
                msec += (*p++ - '0') * scale;
                scale /= 10;
            }
        }
        // Minutes and seconds of the offset are optional. "-03" gives -1 * 3 * 3600 = -10800
        // seconds, and "+05:30" gives 5 * 3600 + 30 * 60 = 19800.
        if (p < end && (*p == '+' || *p == '-')) {
            const int sign = *p++ == '-' ? -1 : 1;
            int h = 0;
            int m = 0;
            int s = 0;
            readDigits(p, end, 2, h);
            if (p < end && *p == ':') {
                ++p;
                readDigits(p, end, 2, m);
            }
            if (p < end && *p == ':') {
                ++p;
                readDigits(p, end, 2, s);
            }
            offset = sign * (h * 3600 + m * 60 + s);
            zoned = true;
        }
    }
    if (length >= 3 && end[-2] == 'B' && end[-1] == 'C')
        year = -year; // "0044-03-15 BC": QDate counts years before Christ as negative, without 0
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // The wall-clock time belongs to the offset in the text, so it is tied to that offset first
    // and converted afterwards: 08:30 at -03 is 11:30 UTC, whatever the local zone is.
    if (zoned)
        return Value(QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime());
    return Value(QDateTime(date, time));
}

} // namespace

// The result decides how fromText() reads the column. A type not listed, such as an enum or uuid,
// is kept as Text, so its server text stays usable.
FieldType fieldTypeFor(Oid type)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return FieldType::Integer;
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return FieldType::Real;
    case kDate:
        return FieldType::Date;
    case kTimestamp:
    case kTimestampTz:
        return FieldType::DateTime;
    case kBytea:
        return FieldType::Bytes;
    case kBool:
        return FieldType::Boolean;
    default:
        return FieldType::Text;
    }
}

// Text that does not parse as the number its type promises leaves the switch and comes back as a
// Text value instead of raising an error. Null has to be sorted out by the caller, since an empty
// text is a value here.
Value fromText(const char *text, int length, FieldType type)
{
    switch (type) {
    case FieldType::Integer: {
        qint64 v = 0;
        // from_chars ignores the locale and works on the given length, so the text needs no
        // terminator here.
        const auto r = std::from_chars(text, text + length, v);
        if (r.ec == std::errc())
            return Value(v);
        break;
    }
    case FieldType::Real: {
        double v = 0;
        const auto r = std::from_chars(text, text + length, v);
        if (r.ec == std::errc())
            return Value(v);
        if (r.ec == std::errc::result_out_of_range) // numeric beyond double: the nearest infinity
            return Value(text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime:
        return parseDateTime(text, length);
    case FieldType::Bytes: {
        size_t size = 0;
        // This call takes no length and reads up to the terminating zero. The buffer it returns
        // belongs to libpq, so it is copied and then released with PQfreemem, not free or delete.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        if (!raw)
            throw std::bad_alloc();
        QByteArray bytes(reinterpret_cast<const char *>(raw), static_cast<qsizetype>(size));
        PQfreemem(raw);
        return Value(bytes);
    }
    case FieldType::Boolean:
        // The server writes booleans as "t" and "f"; they are kept as the integers 1 and 0.
        return Value(static_cast<qint64>(length > 0 && text[0] == 't' ? 1 : 0));
    case FieldType::Text:
    case FieldType::Unknown:
        break;
    }
    return Value(QString::fromUtf8(text, length));
}

QByteArray realText(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    // QByteArray::number never uses the locale, so the separator is always '.'
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray dateTimeText(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // The sign is left out of the digits and told by the suffix, the form parseDateTime() reads
    // back: year -44 becomes "0044-..." with " BC" at the end.
    QByteArray out = QByteArray::number(std::abs(d.year())).rightJustified(4, '0');
    out += '-' + QByteArray::number(d.month()).rightJustified(2, '0') + '-'
           + QByteArray::number(d.day()).rightJustified(2, '0') + ' '
           + t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    if (d.year() < 0)
        out += " BC";
    return out;
}

// Fills five parallel vectors in which index i describes parameter i + 1 of the statement. The
// defaults describe a null of unknown type in text format: oid 0 leaves the type to the server and
// a null pointer means SQL NULL. Each case changes what differs.
EncodedParams::EncodedParams(const std::vector<Value> &values, bool typed)
{
    const size_t n = values.size();
    m_storage.resize(n);
    m_types.assign(n, 0);
    m_values.assign(n, nullptr);
    m_lengths.assign(n, 0);
    m_formats.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Value &v = values[i];
        QByteArray &text = m_storage[i];
        switch (v.type()) {
        case Value::Type::Null:
            // A null gives the server no hint of its type, so typed mode names one; the value
            // pointer stays null.
            if (typed)
                m_types[i] = kText;
            continue;
        case Value::Type::Integer:
            text = QByteArray::number(v.toInt());
            m_types[i] = typed ? kInt8 : 0;
            break;
        case Value::Type::Real:
            text = realText(v.toDouble());
            m_types[i] = typed ? kNumeric : 0;
            break;
        case Value::Type::Text:
            text = v.toString().toUtf8();
            m_types[i] = typed ? kText : 0;
            break;
        case Value::Type::DateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                continue; // an invalid date-time is no date: null
            text = dateTimeText(dt);
            // always a timestamp, so a date column compares with the time of day as well
            m_types[i] = kTimestamp;
            break;
        }
        case Value::Type::Bytes:
            text = v.toBytes();
            m_types[i] = kBytea;
            m_formats[i] = 1; // binary: the bytes as they are, no escaping
            break;
        }
        // The pointer goes into m_storage, which was given its full size above and is not changed
        // afterwards. Empty text and empty bytes still have a non-null pointer, which keeps them
        // apart from NULL.
        m_values[i] = text.constData();
        // libpq needs the length for binary parameters, where a zero byte may be part of the
        // value, and ignores it for text.
        m_lengths[i] = static_cast<int>(text.size());
    }
}

QString arrayLiteral(const std::vector<Value> &values)
{
    QStringList elements;
    for (const Value &v : values) {
        switch (v.type()) {
        case Value::Type::Null:
        case Value::Type::Bytes:
            elements << QStringLiteral("NULL");
            continue;
        case Value::Type::Integer:
            elements << QString::number(v.toInt());
            continue;
        case Value::Type::Real: {
            // keys are whole numbers: written as such, never in exponent form
            const double d = v.toDouble();
            // 42.0 is written as 42 and 2.5 as 2.5. The limit of 1e15 keeps the cast well inside
            // qint64 and below the point where doubles skip whole numbers. Infinity and NaN fail
            // the first test and go to realText().
            elements << (std::fabs(d) < 1e15 && d == std::trunc(d)
                             ? QString::number(static_cast<qint64>(d))
                             : QString::fromLatin1(realText(d)));
            continue;
        }
        case Value::Type::Text:
        case Value::Type::DateTime: {
            if (v.type() == Value::Type::DateTime && !v.toDateTime().isValid()) {
                elements << QStringLiteral("NULL"); // as a parameter: no date is null
                continue;
            }
            QString t = v.type() == Value::Type::Text
                            ? v.toString()
                            : QString::fromLatin1(dateTimeText(v.toDateTime()));
            // Backslashes have to be doubled before quotes are escaped; the other way round, the
            // backslash put before a quote would be doubled as well and the quote would end the
            // element. The text a"b becomes "a\"b".
            t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            t.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            elements << QLatin1Char('"') + t + QLatin1Char('"');
            continue;
        }
        }
    }
    // No values give "{}", a valid empty array, so the statement needs no special case for an
    // empty list.
    return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace erp::db::pg
