#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace erp::soap {

/// An XML Schema decimal held exactly as its canonical text: `-?digits[.digits]`, no exponent, no
/// grouping, never the module's ",". Records own one through `std::unique_ptr<XSDecimal>`.
class XSDecimal
{
public:
    /// Zero.
    XSDecimal() = default;
    /// Parses decimal text; throws `SoapValueError` on anything but `[+-]?digits[.digits]`.
    explicit XSDecimal(std::string_view text);
    /// Parses decimal text; nothing when it is not one.
    static std::optional<XSDecimal> parse(std::string_view text);
    /// The shortest text that reads back as the same double (for callers that compute in doubles).
    static XSDecimal fromDouble(double value);

    /// The canonical text: no leading "+", no redundant leading zeros, "-0" written as "0".
    const std::string &text() const { return m_text; }
    /// The nearest double.
    double toDouble() const;

    friend bool operator==(const XSDecimal &, const XSDecimal &) = default;

private:
    std::string m_text{"0"};
};

/// An XML Schema dateTime: `YYYY-MM-DDThh:mm:ss[.fffffff][Z|±hh:mm]`. The zone is kept as read
/// (none, "Z" or an offset) and written back the same way; none is written when none is held.
class XSDateTime
{
public:
    enum class Zone : std::uint8_t { None, Utc, Offset };

    XSDateTime() = default;
    /// Parses dateTime text; throws `SoapValueError` when it is not one.
    explicit XSDateTime(std::string_view text);
    /// Parses dateTime text; nothing when it is not one (fields out of range included).
    static std::optional<XSDateTime> parse(std::string_view text);

    /// The text, fraction digits as held (trailing zeros dropped), zone as held.
    std::string text() const;

    int year{1};
    int month{1};
    int day{1};
    int hour{0};
    int minute{0};
    int second{0};
    /// Fraction of the second in units of 100 ns (0 … 9 999 999).
    int ticks{0};
    Zone zone{Zone::None};
    /// Offset from UTC in minutes when `zone` is `Offset` (−14:00 … +14:00).
    int offsetMinutes{0};

    friend bool operator==(const XSDateTime &, const XSDateTime &) = default;
};

/// Bytes carried as one Base64 element (`msg:StreamBody`, upload parameters).
struct StreamBody
{
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const StreamBody &, const StreamBody &) = default;
};

/// One value of any simple type, or none: an xs:anyType element. The alternative held decides the
/// `xsi:type` written; reading takes the `xsi:type` the peer wrote (a string when it wrote none).
class AnyValue
{
public:
    using Bytes = std::vector<std::uint8_t>;
    using Storage = std::variant<std::monostate,
                                 std::string,
                                 std::int32_t,
                                 std::int64_t,
                                 double,
                                 bool,
                                 XSDecimal,
                                 XSDateTime,
                                 Bytes>;

    AnyValue() = default;
    AnyValue(std::string value)
        : m_value(std::move(value))
    {}
    AnyValue(const char *value)
        : m_value(std::string(value))
    {}
    AnyValue(std::int32_t value)
        : m_value(value)
    {}
    AnyValue(std::int64_t value)
        : m_value(value)
    {}
    AnyValue(double value)
        : m_value(value)
    {}
    AnyValue(bool value)
        : m_value(value)
    {}
    AnyValue(XSDecimal value)
        : m_value(std::move(value))
    {}
    AnyValue(XSDateTime value)
        : m_value(std::move(value))
    {}
    AnyValue(Bytes value)
        : m_value(std::move(value))
    {}

    /// True when no value is held (written as a nil element).
    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const Storage &value() const { return m_value; }
    template<class T>
    const T *get() const
    {
        return std::get_if<T>(&m_value);
    }

    friend bool operator==(const AnyValue &, const AnyValue &) = default;

private:
    Storage m_value;
};

} // namespace erp::soap
