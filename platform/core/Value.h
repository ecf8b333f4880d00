#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <variant>

namespace erp {

/// The one value type of the module: null, integer, real, text, date-time or bytes.
class Value
{
public:
    enum class Type { Null, Integer, Real, Text, DateTime, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : m_data(static_cast<qint64>(v)) {}
    Value(qint64 v) : m_data(v) {}
    Value(long v) : m_data(static_cast<qint64>(v)) {}
    Value(double v) : m_data(v) {}
    Value(const QString &v) : m_data(v) {}
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QDateTime &v) : m_data(v) {}
    Value(const QDate &v) : m_data(v.startOfDay()) {}
    Value(const QByteArray &v) : m_data(v) {}
    Value(bool) = delete; ///< flags are numbers here; say 0 or 1

    /// Converts a QVariant; an invalid or null variant gives null.
    static Value fromVariant(const QVariant &v);
    QVariant toVariant() const;

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }

    /// Numbers, numeric text and null (read as 0, as the module treats keys and flags).
    double toDouble() const;
    /// Truncates a real toward zero; null and non-numeric text give 0.
    qint64 toInt() const;
    /// Text form: integers plainly, reals with '.' and no exponent, dates ISO, null empty.
    QString toString() const;
    /// Null or unparsable text gives an invalid date-time.
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    /// Strict equality: same type and value (an integer 1 and a real 1.0 are equal numbers).
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    std::variant<std::monostate, qint64, double, QString, QDateTime, QByteArray> m_data;
};

} // namespace erp
