#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lexical forms of the XML Schema simple types, independent of any locale.
namespace erp::soap::wire {

/// "true" or "false".
std::string formatBoolean(bool value);
/// "true", "1" → true; "false", "0", "" → false (letters in any case, blanks around ignored).
std::optional<bool> parseBoolean(std::string_view text);

/// Decimal digits with an optional sign, range-checked.
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t min, std::int64_t max);

/// The shortest text that reads back as the same double; "INF", "-INF", "NaN".
std::string formatDouble(double value);
/// A double in XML Schema form (exponent allowed, "INF", "-INF", "NaN").
std::optional<double> parseDouble(std::string_view text);

std::string encodeBase64(const std::vector<std::uint8_t> &bytes);
/// Base64, blanks and line breaks ignored; nothing when malformed.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

/// The position of the first byte that XML 1.0 cannot carry in text: invalid UTF-8, or a control
/// character other than tab, line feed and carriage return. Nothing when the text is clean.
std::optional<std::size_t> findUnsafeCharacter(std::string_view utf8);

/// Text from a peer as an error message may carry it: at most `maxCharacters` characters, cut on
/// a character boundary and marked as cut.
std::string clip(std::string_view utf8, std::size_t maxCharacters = 1000);

/// The charset parameter of a Content-Type header value, lower case; empty when there is none.
std::string charsetOf(std::string_view contentType);

/// UTF-8 text as ISO-8859-1 bytes, every character beyond Latin-1 as a numeric character
/// reference. Only for serialized XML, where "&" is always already escaped.
std::string toLatin1Xml(std::string_view utf8);

/// ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// Blanks (space, tab, line feed, carriage return) removed from both ends.
std::string_view trimBlanks(std::string_view text);

} // namespace erp::soap::wire
