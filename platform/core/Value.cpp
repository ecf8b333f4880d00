/*
 * Converts a variant-backed value to and from QVariant and into the forms callers ask for, and
 * compares two of them. Conversions switch on type() and read m_data with std::get, so type() must
 * agree with the stored alternative or std::get throws. Failure is not reported: what cannot be
 * converted gives zero, an empty result or an invalid date-time.
 */
#include "Value.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace erp {

namespace {

/// Truncates toward zero; NaN gives 0 and magnitudes beyond 64 bits the nearest limit, where a
/// plain cast would be undefined.
qint64 truncated(double d)
{
    if (std::isnan(d))
        return 0;
    // This bound is exact as a double while the largest qint64 is not, so the upper test is >= and
    // the lower one <: -2^63 itself still fits.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

Value Value::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return Value(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return Value(static_cast<qint64>(v.toULongLong()));
    case QMetaType::Bool:
        // Stored as an integer, so toVariant gives back a number and not a bool.
        return Value(static_cast<qint64>(v.toBool() ? 1 : 0));
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QDate:
        return Value(v.toDate());
    case QMetaType::QByteArray:
        return Value(v.toByteArray());
    // Other types are kept as their QVariant text, which is empty for a type that has no text
    // form.
    default:
        return Value(v.toString());
    }
}

QVariant Value::toVariant() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Integer:
        return QVariant(std::get<qint64>(m_data));
    case Type::Real:
        return QVariant(std::get<double>(m_data));
    case Type::Text:
        return QVariant(std::get<QString>(m_data));
    case Type::DateTime:
        return QVariant(std::get<QDateTime>(m_data));
    case Type::Bytes:
        return QVariant(std::get<QByteArray>(m_data));
    }
    return {};
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Integer:
        return static_cast<double>(std::get<qint64>(m_data));
    case Type::Real:
        return std::get<double>(m_data);
    case Type::Text: {
        bool ok = false;
        const double d = std::get<QString>(m_data).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

qint64 Value::toInt() const
{
    switch (type()) {
    case Type::Integer:
        return std::get<qint64>(m_data);
    case Type::Real:
    case Type::Text:
        // Text passes through a double too, so "12.9" gives 12, and whole numbers beyond 2^53 may
        // lose their last digits.
        return truncated(toDouble());
    default:
        return 0;
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Integer:
        return QString::number(std::get<qint64>(m_data));
    case Type::Real: {
        // the shortest text that reads back to the same double: 0.1 stays "0.1", never
        // "0.10000000000000001", and no exponent for large or small magnitudes
        const double d = std::get<double>(m_data);
        // Also catches negative zero, which would otherwise print with a sign.
        if (d == 0)
            return QStringLiteral("0");
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case Type::Text:
        return std::get<QString>(m_data);
    case Type::DateTime:
        // This ISO form carries no milliseconds.
        return std::get<QDateTime>(m_data).toString(Qt::ISODate);
    case Type::Bytes:
        return QString::fromUtf8(std::get<QByteArray>(m_data));
    }
    return {};
}

QDateTime Value::toDateTime() const
{
    switch (type()) {
    case Type::DateTime:
        return std::get<QDateTime>(m_data);
    case Type::Text: {
        const QString s = std::get<QString>(m_data).trimmed();
        // The ISO form is tried first, then day/month/year with a time, then the date alone. If
        // none fits, dt is returned invalid.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt;
    }
    default:
        return {};
    }
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(m_data);
    if (type() == Type::Null)
        return {};
    // Other types give their text, not their memory: the integer 10 becomes the two bytes of "10".
    return toString().toUtf8();
}

bool Value::operator==(const Value &other) const
{
    if (isNumber() && other.isNumber()) {
        // Two integers are compared as such, because doubles cannot tell neighbours beyond 2^53
        // apart. A mixed pair is compared as doubles, so 1 equals 1.0.
        if (type() == Type::Integer && other.type() == Type::Integer)
            return std::get<qint64>(m_data) == std::get<qint64>(other.m_data);
        return toDouble() == other.toDouble();
    }
    // Variants holding different alternatives are unequal, so the text "1" does not equal the
    // integer 1.
    return m_data == other.m_data;
}

} // namespace erp
