#include "soap/WireFormat.h"
#include "soap/SoapError.h"
#include "soap/XSTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace erp::soap {
namespace {

TEST(WireFormat, Booleans)
{
    struct Case
    {
        const char *text;
        std::optional<bool> expected;
    };
    const Case cases[] = {{"true", true},
                          {"TRUE", true},
                          {"True", true},
                          {"1", true},
                          {"false", false},
                          {"FALSE", false},
                          {"0", false},
                          {"", false},
                          {" true ", true},
                          {"yes", std::nullopt},
                          {"2", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(wire::parseBoolean(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(wire::formatBoolean(true), "true");
    EXPECT_EQ(wire::formatBoolean(false), "false");
}

TEST(WireFormat, IntegersAreRangeChecked)
{
    EXPECT_EQ(wire::parseInteger("2147483647", INT32_MIN, INT32_MAX), 2147483647);
    EXPECT_EQ(wire::parseInteger("-2147483648", INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(wire::parseInteger("+7", INT32_MIN, INT32_MAX), 7);
    EXPECT_FALSE(wire::parseInteger("2147483648", INT32_MIN, INT32_MAX));
    EXPECT_FALSE(wire::parseInteger("1.0", INT32_MIN, INT32_MAX));
    EXPECT_FALSE(wire::parseInteger("1,0", INT32_MIN, INT32_MAX));
    EXPECT_FALSE(wire::parseInteger("", INT32_MIN, INT32_MAX));
    EXPECT_FALSE(wire::parseInteger("+-1", INT32_MIN, INT32_MAX));
    EXPECT_FALSE(wire::parseInteger("99999999999999999999", INT64_MIN, INT64_MAX));
}

TEST(WireFormat, DoublesRoundTripInShortestForm)
{
    for (const double v : {0.1, -0.0, 1e300, 5e-324, 123456.789, -2.5})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*wire::parseDouble(wire::formatDouble(v))),
                  std::bit_cast<std::uint64_t>(v))
            << wire::formatDouble(v);
    EXPECT_EQ(wire::formatDouble(0.1), "0.1");
    EXPECT_EQ(wire::formatDouble(-0.0), "-0");
    EXPECT_EQ(wire::formatDouble(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(wire::formatDouble(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(wire::formatDouble(std::nan("")), "NaN");
    EXPECT_TRUE(std::isnan(*wire::parseDouble("NaN")));
    EXPECT_EQ(*wire::parseDouble("-INF"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(*wire::parseDouble("1.5E3"), 1500.0);
    for (const char *bad : {"1,5", "inf", "nan", "", "abc", "1.5.2", "- 1"})
        EXPECT_FALSE(wire::parseDouble(bad)) << bad;
}

TEST(WireFormat, DecimalsAreExact)
{
    struct Case
    {
        const char *text;
        const char *canonical; // null: refused
    };
    const Case cases[] = {
        {"0.1", "0.1"},
        {"-123456789012345678901234567890.123456789", "-123456789012345678901234567890.123456789"},
        {"+007.50", "7.5"},
        {"-0.00", "0"},
        {".5", "0.5"},
        {"10", "10"},
        {"1,5", nullptr},
        {"1e5", nullptr},
        {"1.000.000", nullptr},
        {"", nullptr},
        {"-", nullptr},
    };
    for (const Case &c : cases) {
        const auto parsed = XSDecimal::parse(c.text);
        if (c.canonical) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(parsed->text(), c.canonical);
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
    EXPECT_THROW(XSDecimal("1,5"), SoapMessageError);
    EXPECT_EQ(XSDecimal::fromDouble(0.1).text(), "0.1");
    EXPECT_EQ(XSDecimal::fromDouble(1e21).text(), "1000000000000000000000");
}

TEST(WireFormat, DateTimesKeepTheirZoneAndFraction)
{
    struct Case
    {
        const char *text;
        const char *written; // null: refused
    };
    const Case cases[] = {
        {"2024-02-29T23:59:59.1234567Z", "2024-02-29T23:59:59.1234567Z"},
        {"2024-01-31T08:00:00-03:00", "2024-01-31T08:00:00-03:00"},
        {"2024-01-31T08:00:00+00:00", "2024-01-31T08:00:00+00:00"},
        {"2024-01-31T08:00:00", "2024-01-31T08:00:00"},
        {"2024-01-31T08:00:00.500", "2024-01-31T08:00:00.5"},
        {"2024-01-31T08:00:00.123456789", "2024-01-31T08:00:00.1234567"},
        {"2023-02-29T00:00:00", nullptr},
        {"2024-13-01T00:00:00", nullptr},
        {"2024-01-01 00:00:00", nullptr},
        {"2024-01-01T24:00:00", nullptr},
        {"2024-01-01T00:00:00+15:00", nullptr},
        {"2024-01-01T00:00:00.", nullptr},
        {"01/01/2024", nullptr},
    };
    for (const Case &c : cases) {
        const auto parsed = XSDateTime::parse(c.text);
        if (c.written) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(parsed->text(), c.written);
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
}

TEST(WireFormat, Base64)
{
    const std::vector<std::uint8_t> bytes{0, 1, 2, 250, 251, 252, 253};
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + long(n));
        EXPECT_EQ(wire::decodeBase64(wire::encodeBase64(part)), part);
    }
    EXPECT_EQ(wire::encodeBase64({'M', 'a'}), "TWE=");
    EXPECT_EQ(wire::decodeBase64("TW\nE="), (std::vector<std::uint8_t>{'M', 'a'}));
    EXPECT_FALSE(wire::decodeBase64("TWE"));
    EXPECT_FALSE(wire::decodeBase64("T!E="));
}

TEST(WireFormat, UnsafeCharactersAndLatin1)
{
    EXPECT_FALSE(wire::findUnsafeCharacter("Poupança\t\n\r ok"));
    EXPECT_EQ(wire::findUnsafeCharacter(std::string("ab\x01", 3)), 2u);
    EXPECT_EQ(wire::findUnsafeCharacter(std::string("a\0b", 3)), 1u);
    EXPECT_EQ(wire::findUnsafeCharacter("a\xC3"), 1u);        // cut sequence
    EXPECT_EQ(wire::findUnsafeCharacter("\xED\xA0\x80"), 0u); // surrogate
    EXPECT_EQ(wire::findUnsafeCharacter("\xEF\xBF\xBE"), 0u); // U+FFFE
    EXPECT_EQ(wire::toLatin1Xml("ç€"), "\xE7&#8364;");
}

TEST(WireFormat, PeerTextsAreCutOnACharacterAndMarked)
{
    const struct
    {
        std::string text;
        std::size_t max;
        std::string cut;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc [...cortado]"},
        {"çãõé", 2, "çã [...cortado]"},
        {"", 0, ""},
        {std::string(5000, 'x'), 1000, std::string(1000, 'x') + " [...cortado]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10));
        EXPECT_EQ(wire::clip(c.text, c.max), c.cut);
        EXPECT_EQ(wire::clip(wire::clip(c.text, c.max), c.max), c.cut) << "cut twice";
    }
}

TEST(WireFormat, CharsetOfAContentType)
{
    const std::pair<std::string, std::string> cases[] = {
        {"text/xml; charset=ISO-8859-1", "iso-8859-1"},
        {"text/xml;charset=\"UTF-8\"", "utf-8"},
        {"text/xml; action=\"x\"; Charset = latin1 ", "latin1"},
        {"text/xml", ""},
        {"", ""},
    };
    for (const auto &[header, charset] : cases)
        EXPECT_EQ(wire::charsetOf(header), charset) << header;
}

} // namespace
} // namespace erp::soap
