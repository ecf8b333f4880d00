/*
 * Checks how numbers and dates are turned into text by masks, and how text is read back as a
 * number, against tables of input and exact expected result. Most tests loop over such a table
 * under a scoped trace, so that a failing row can be identified. The expected texts depend on the
 * separators in the shared object that formatSettings() returns, so a test that changes them must
 * put them back before it ends.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

#include <limits>

using erp::formatDateTime;
using erp::formatFloat;

namespace {

struct FloatCase
{
    const char *mask;
    double value;
    // Compared as a whole, so sign, padding and literal text all count; an empty string means that
    // the mask prints nothing for this value.
    const char *expected;
};

// The module's masks and the platform's mask rules, with the module's separators
// (decimal ',', thousands '.').
const FloatCase kFloatCases[] = {
    {"##,###,##0.00", 1234567.891, "1.234.567,89"},
    {"##,###,##0.00", 0, "0,00"},
    {"##,###,##0.00", -1234.5, "-1.234,50"},
    {"##,###,##0.00", 0.005, "0,01"},   // halves away from zero
    {"##,###,##0.00", 1.005, "1,01"},   // on the 15 digits a real holds, not its binary tail
    {"##,###,##0.00", -2.675, "-2,68"}, // away from zero on the negative side too
    {"##,###,##0.00", -0.004, "0,00"},  // rounds to zero: no sign
    {"##,###,##0.00", 999.995, "1.000,00"},
    {"##,###,##0.00", 123456789012.345, "123.456.789.012,35"},
    {"#,0.00;(#,0.00)", 1234.5, "1.234,50"},
    {"#,0.00;(#,0.00)", -1234.5, "(1.234,50)"},
    {"#,0.00;(#,0.00)", 0, "0,00"},
    {"#,0.00;-#,0.00", -1234.5, "-1.234,50"},
    {"0.0000 %", 12.34567, "12,3457 %"},
    {"0.0000 %", 0, "0,0000 %"},
    {"0.0000 %", -3.5, "-3,5000 %"},
    {"###,###0.00", 1234567.5, "1.234.567,50"},
    {"###,##0.#", 1234, "1.234"},
    {"###,##0.#", 1234.56, "1.234,6"},
    {"###,##0.#", 0.04, "0"},
    {"#,##0.000", 1234.5678, "1.234,568"},
    {",0.00", 1234567.5, "1.234.567,50"},
    {",0.00", 0.5, "0,50"},
    {"Total:,0", 1234, "Total:1.234"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"000", 7, "007"},
    {"0##", 5, "005"},
    {"#.##", 0, ""},
    {"#.##", 0.5, ",5"},
    {"0.00", 1234567, "1234567,00"},
    {"\"R$ \"#,##0.00", -5, "-R$ 5,00"},
    {"'Qtd: '0", 3, "Qtd: 3"},
    {"\"a;b\"0", 1, "a;b1"},
    {"#,##0.00;;\"zero\"", 0, "zero"},
    {"#,##0.00;;\"zero\"", -2, "-2,00"},
    {"#,##0", 1e15, "1.000.000.000.000.000"},
    {"", 1234.5, "1234,5"},
};

// Sections are chosen by sign: -1234.5 under "#,0.00;(#,0.00)" takes the second one and gets no
// minus of its own, giving "(1.234,50)". An empty second section falls back to the first with a
// minus, so -2 under "#,##0.00;;"zero"" gives "-2,00", while 0 takes the third.
TEST(FormatFloat, MasksOfTheModule)
{
    for (const FloatCase &c : kFloatCases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " value " << c.value);
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected);
    }
}

TEST(FormatFloat, NotANumberAndInfinity)
{
    // These values bypass the mask: no decimals or grouping are applied, and infinity keeps its
    // sign.
    EXPECT_EQ(formatFloat("#,0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(formatFloat("#,0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

// At most 15 significant digits are kept, which turns 0.1 + 0.2 (0.30000000000000004) into "0,3".
// 123456789012345 still prints plainly, but 1e15, with one digit more, switches to an exponent; at
// the small end 0.00001 is plain and 0.000001 is not.
TEST(FloatToStr, GeneralForm)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0"},
        {1234.5, "1234,5"},
        {-0.1, "-0,1"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1,5E-7"},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(erp::floatToStr(value).toStdString(), expected);
    }
}

TEST(FormatDateTime, MaskLetters)
{
    // One-digit day and month, an hour past noon and 45 milliseconds make padded and unpadded
    // forms, and the 12 and 24 hour clocks, give different texts.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 45)); // a Tuesday
    const std::pair<const char *, const char *> cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/mm/yyyy hh:mm", "05/03/2024 14:07"}, // m right after h is the minute
        {"d/m/yy", "5/3/24"},
        {"hh:nn:ss", "14:07:09"},
        {"DDMMYYYY", "05032024"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"ddd dddd mmm mmmm", "ter terça-feira mar março"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh AM/PM", "02 PM"},
        {"hh a/p", "02 p"},
        {"zzz", "045"},
        {"'Data:' dd", "Data: 05"},
        {"\"h\"hh", "h14"},
        {"ddddd", "05/03/2024"},
        {"t", "14:07"},
        {"c", "05/03/2024 14:07:09"},
        {"", "05/03/2024 14:07:09"},
    };
    // A marker such as am/pm changes an hour that stands before it: "h:nn am/pm" gives 2, not 14.
    // The hour therefore depends on the rest of the mask.
    for (const auto &[mask, expected] : cases) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(formatDateTime(QString::fromUtf8(mask), at).toStdString(), expected);
    }
}

TEST(FormatDateTime, MidnightAndInvalid)
{
    // At exactly midnight "c" leaves the time out altogether.
    EXPECT_EQ(formatDateTime("c", QDateTime(QDate(2024, 1, 31), QTime(0, 0))), "31/01/2024");
    EXPECT_EQ(formatDateTime("dd/mm/yyyy", QDateTime()), "");
}

TEST(FormatValue, ByType)
{
    // Null gives empty text even under a mask that would print zero as "0,00".
    EXPECT_EQ(erp::formatValue(erp::Value(), "#,0.00"), "");
    EXPECT_EQ(erp::formatValue(erp::Value(qint64(1234567890123)), ""), "1234567890123");
    EXPECT_EQ(erp::formatValue(erp::Value(1234), ",0"), "1.234");
    EXPECT_EQ(erp::formatValue(erp::Value(1234.5), "#,0.00;(#,0.00)"), "1.234,50");
    EXPECT_EQ(erp::formatValue(erp::Value("abc"), "#,0.00"), "abc");
    EXPECT_EQ(erp::formatValue(erp::Value(QDate(2024, 2, 29)), ""), "29/02/2024");
    // A date has no time of its own, so a mask that asks for one prints midnight.
    EXPECT_EQ(erp::formatValue(erp::Value(QDate(2024, 2, 29)), "dd/mm/yyyy hh:mm"),
              "29/02/2024 00:00");
}

TEST(ParseFloat, ModuleSeparators)
{
    const std::pair<const char *, double> good[] = {
        {"1.234,56", 1234.56},
        {"-12,5", -12.5},
        {"  7 ", 7},
        {"-,5", -0.5},
        {"1.234.567", 1234567},
        {"1,5E-7", 1.5e-7},
    };
    for (const auto &[text, expected] : good) {
        SCOPED_TRACE(text);
        double v = 0;
        // Stops the whole test at the first refused text, so v is compared only after a successful
        // parse.
        ASSERT_TRUE(erp::parseFloat(text, v));
        EXPECT_DOUBLE_EQ(v, expected);
    }
    // The whole text must form one number: "1." lacks digits after the point and "- 1" has a blank
    // after the sign, although blanks around a number, as in "  7 ", are accepted.
    for (const char *text : {"", "abc", "1,2,3", "12a", ",", "1.", "1,5E", "- 1"}) {
        SCOPED_TRACE(text);
        double v = 42;
        EXPECT_FALSE(erp::parseFloat(text, v));
        EXPECT_EQ(v, 42); // a refused text leaves the target alone
    }
}

TEST(FormatSettings, FollowTheModuleNotTheLocale)
{
    erp::FormatSettings &fs = erp::formatSettings();
    // This must be a copy; a second reference would change together with fs and leave nothing to
    // restore.
    const erp::FormatSettings saved = fs;
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(formatFloat("#,0.00", 1234.5), "1,234.50");
    // Restored before the last check, which proves it. The check above is an EXPECT, so this line
    // is reached even when that one fails.
    fs = saved;
    EXPECT_EQ(formatFloat("#,0.00", 1234.5), "1.234,50");
}

} // namespace
