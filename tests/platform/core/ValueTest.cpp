/*
 * Checks how a Value converts to text, integer, double and date-time, and when two Values are
 * equal. Input that cannot be converted gives 0 or an invalid date-time here. Null prints as empty
 * text yet differs from it, so text forms cannot tell the two apart.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

#include <limits>

using erp::Value;

TEST(Value, TextFormOfNumbers)
{
    struct Case
    {
        const char *name;
        Value value;
        const char *text;
    } cases[] = {
        {"integer", Value(qint64(42)), "42"},
        {"negative integer", Value(qint64(-7)), "-7"},
        {"whole real", Value(3.0), "3"},
        {"tenth is not printed with noise", Value(0.1), "0.1"},
        {"large real without exponent", Value(1.5e16), "15000000000000000"},
        {"small real without exponent", Value(0.000001), "0.000001"},
        {"null", Value(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.text));
    }
}

TEST(Value, NumbersAndNullReadAsTheModuleExpects)
{
    EXPECT_EQ(Value().toDouble(), 0.0);
    EXPECT_EQ(Value().toInt(), 0);
    // The fraction is cut toward zero, so -2.9 gives -2 where rounding down would give -3.
    EXPECT_EQ(Value(2.9).toInt(), 2);
    EXPECT_EQ(Value(-2.9).toInt(), -2);
    EXPECT_EQ(Value(" 12.5 ").toDouble(), 12.5);
    EXPECT_EQ(Value("abc").toDouble(), 0.0);
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).toInt(), 0);
    // Too large a value is held at the limit; a bare C++ cast would be undefined here, as for NaN
    // above.
    EXPECT_EQ(Value(1e300).toInt(), std::numeric_limits<qint64>::max());
}

TEST(Value, EqualityComparesNumbersByValueAndOtherTypesStrictly)
{
    EXPECT_EQ(Value(qint64(1)), Value(1.0));
    EXPECT_NE(Value(qint64(1)), Value("1"));
    EXPECT_EQ(Value(), Value(nullptr));
    EXPECT_NE(Value(), Value(""));
}

TEST(Value, DateTimesFromTextAndVariants)
{
    const QDateTime dt(QDate(2026, 1, 31), QTime(10, 5, 0));
    EXPECT_EQ(Value("2026-01-31T10:05:00").toDateTime(), dt);
    // Day-first text is accepted beside the ISO form, and a missing time means the start of the
    // day.
    EXPECT_EQ(Value("31/01/2026").toDateTime(), QDate(2026, 1, 31).startOfDay());
    EXPECT_FALSE(Value("not a date").toDateTime().isValid());
    EXPECT_EQ(Value::fromVariant(QVariant(dt)).toDateTime(), dt);
    EXPECT_TRUE(Value::fromVariant(QVariant()).isNull());
    EXPECT_EQ(Value::fromVariant(QVariant(true)).toInt(), 1);
}
