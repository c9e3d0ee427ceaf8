#pragma once
// The few format patterns the game's texts use. Language texts are patterns too (LEVELDONE1, GAMEDONE), so
// this is written by hand and never hands a pattern to printf.
#include <initializer_list>
#include <string>
#include <variant>

using FormatArg = std::variant<std::string, long long, long double>;

namespace text {

// Understands %s (text), %d, %.1d, %.2d, %.4d (whole numbers, at least that many digits), %.0f, %.1f
// (numbers, rounded) and %%. Any other specifier, a missing argument or an argument of the wrong kind raises
// EConvertError. Arguments beyond the last specifier are ignored, so a text without specifiers comes back as
// is.
std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args);

}  // namespace text
