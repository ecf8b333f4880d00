/*
 * Converts between the text of SOAP messages and C++ values, and checks, shortens or re-encodes
 * UTF-8 text. Parsers return nullopt for text that is no value of the type, leaving the error
 * report to the caller. The UTF-8 functions share one strict decoder, which leaves the position
 * alone on invalid input; a caller that wants to continue has to step over the bad byte itself.
 * Numbers go through from_chars and to_chars, so the locale plays no part.
 */
#include "soap/WireFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace erp::soap::wire {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes one UTF-8 sequence at `pos`; returns the code point and advances, or -1 when invalid.
long decodeUtf8(std::string_view s, std::size_t &pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length = 0;
    long cp = 0;
    long min = 0;
    // The lead byte gives the length, its own payload bits and the smallest code point that needs
    // this length. E2 82 AC starts with 2, becomes 130 after the second byte and 8364 (U+20AC)
    // after the third. The caller must pass a position inside the text.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    if (pos + length > s.size())
        return -1;
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 for zero, as well as surrogates and values past the
    // end of Unicode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    pos += length;
    return cp;
}

} // namespace

// Folds ASCII letters only; other bytes, accented letters included, must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string formatBoolean(bool value)
{
    return value ? "true" : "false";
}

std::optional<bool> parseBoolean(std::string_view text)
{
    text = trimBlanks(text);
    if (text == "1" || equalsIgnoringCase(text, "true"))
        return true;
    // Empty or blank text counts as false, not as an error.
    if (text.empty() || text == "0" || equalsIgnoringCase(text, "false"))
        return false;
    return std::nullopt;
}

std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t min, std::int64_t max)
{
    text = trimBlanks(text);
    // from_chars takes a minus but no plus, so the plus is removed here. The check after it
    // refuses "+-5", which would otherwise be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "12a" fails; a number too large for 64 bits fails through
    // `ec`, and 256 with a maximum of 255 through the range test.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::string formatDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::optional<double> parseDouble(std::string_view text)
{
    text = trimBlanks(text);
    if (text == "INF" || text == "+INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // from_chars also takes "inf" and "nan" spellings, which XML Schema does not.
    if (text.empty()
        || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-'
             || text.front() == '.'))
        return std::nullopt;
    // Stops "-inf" and "-nan", which pass the first-character test because of their minus.
    if (text.front() == '-' && text.size() > 1
        && !(std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string encodeBase64(const std::vector<std::uint8_t> &bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Three bytes form a 24-bit number that is written as four 6-bit symbols. The condition is i +
    // 2 < size rather than i < size - 2, which would wrap around for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two leftover bytes are filled up with zero bits and padded to four symbols. A single
    // FF gives 63 and 48, thus "/w==".
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Gathers 6 bits per symbol and emits a byte whenever 8 are waiting. "/w==" gives 12 bits, of
// which the upper 8 are FF. Older bits shifted out of `buffer` have already been emitted. Blanks
// may stand anywhere, and empty text gives an empty vector rather than nullopt.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    std::vector<std::uint8_t> out;
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    std::size_t symbols = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        const int v = base64Value(c);
        // Once padding has begun, only more padding or blanks may follow.
        if (v < 0 || padding > 0)
            return std::nullopt;
        ++symbols;
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    if (symbols % 4 != 0 || padding > 2)
        return std::nullopt;
    return out;
}

std::optional<std::size_t> findUnsafeCharacter(std::string_view utf8)
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const long cp = decodeUtf8(utf8, pos);
        if (cp < 0)
            return start;
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
                             || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
        if (!allowed)
            return start;
    }
    return std::nullopt;
}

// Counts characters, not bytes, so a valid sequence is not split; an invalid byte counts as one
// character. The mark comes on top of the limit: "abc" cut to 2 gives "ab [...cortado]".
std::string clip(std::string_view utf8, std::size_t maxCharacters)
{
    std::size_t pos = 0;
    for (std::size_t characters = 0; pos < utf8.size() && characters < maxCharacters; ++characters) {
        if (decodeUtf8(utf8, pos) < 0)
            ++pos;
    }
    if (pos >= utf8.size())
        return std::string(utf8);
    return std::string(utf8.substr(0, pos)) + " [...cortado]";
}

// Turns `text/xml; charset="UTF-8"` into "utf-8". The first charset parameter wins, and the result
// is empty when there is none.
std::string charsetOf(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view parameter = contentType.substr(pos + 1);
        const auto next = parameter.find(';');
        parameter = trimBlanks(parameter.substr(0, next));
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos
            && equalsIgnoringCase(trimBlanks(parameter.substr(0, equals)), "charset")) {
            std::string_view value = trimBlanks(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            std::string lower(value);
            for (char &c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }
        // `next` counts from the character after the current semicolon, so pos + 1 + next is the
        // following semicolon in the full text.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return {};
}

std::string toLatin1Xml(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const long cp = decodeUtf8(utf8, pos);
        if (cp < 0) {
            // Serialized text was checked before; keep going rather than loop forever.
            ++pos;
            continue;
        }
        // Latin-1 bytes equal the code points up to FF, so C3 A9 becomes E9. Higher ones become
        // character references, U+20AC for instance "&#8364;", which an XML reader resolves in
        // text and attribute values but not in element names.
        if (cp <= 0xFF)
            out += static_cast<char>(cp);
        else
            out += "&#" + std::to_string(cp) + ";";
    }
    return out;
}

} // namespace erp::soap::wire
