/*
 * Expands a small set of printf-like patterns, checking each argument's type against its
 * specifier. Format walks the pattern once, copies plain characters and takes the next argument
 * for every specifier but %%. Digits and Fixed render the numbers, and Reject throws for whatever
 * does not fit. FormatLanguageText turns that exception into the unchanged pattern.
 */
#include "text/text_format.h"

#include <cstdio>

#include "platform/os/errors.h"
#include "text/language_pattern.h"

namespace {

[[noreturn]] void Reject(const std::string& pattern, const std::string& specifier, const std::string& why) {
  throw EConvertError("Format \"" + pattern + "\": " + specifier + " " + why);
}

std::string Digits(long long value, int minDigits) {
  // Work on the magnitude unsigned so the most negative value has a magnitude too.
  const bool negative = value < 0;
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
  std::string digits;
  // The body runs once even for 0, which gives "0" instead of an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  // The sign is not counted as a digit: -5 with minDigits 2 gives "-05".
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string Fixed(long double value, int decimals) {
  // The format string is built here from a known digit count; only the number comes from the caller.
  const char* spec = decimals == 0 ? "%.0Lf" : "%.1Lf";
  // The first call only measures; the second writes the text plus a terminating null, which the
  // resize then drops.
  const int size = std::snprintf(nullptr, 0, spec, value);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec, value);
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace

namespace text {

std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  auto next = args.begin();
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // Read the whole specifier: "%" then an optional ".digits" precision and one letter (or "%").
    size_t end = i + 1;
    if (end < pattern.size() && pattern[end] == '.') {
      ++end;
      while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') ++end;
    }
    // Takes whatever character follows. A pattern that ends in a lone "%" leaves spec as "%",
    // which is rejected below.
    if (end < pattern.size()) ++end;
    const std::string spec = pattern.substr(i, end - i);
    i = end;

    if (spec == "%%") {
      out += '%';
      continue;
    }
    const bool isText = spec == "%s";
    const bool isWhole = spec == "%d" || spec == "%.1d" || spec == "%.2d" || spec == "%.4d";
    const bool isFixed = spec == "%.0f" || spec == "%.1f";
    if (!isText && !isWhole && !isFixed) Reject(pattern, "\"" + spec + "\"", "is not a supported specifier");
    if (next == args.end()) Reject(pattern, "\"" + spec + "\"", "has no argument");
    const FormatArg& arg = *next++;

    if (isText) {
      const auto* text = std::get_if<std::string>(&arg);
      if (!text) Reject(pattern, "\"" + spec + "\"", "needs a text argument");
      out += *text;
    } else if (isWhole) {
      const auto* whole = std::get_if<long long>(&arg);
      if (!whole) Reject(pattern, "\"" + spec + "\"", "needs a whole-number argument");
      // "%d" is two characters long and asks for no minimum; in "%.4d" the character at index 2
      // gives 4.
      out += Digits(*whole, spec.size() == 2 ? 0 : spec[2] - '0');
    } else {
      const auto* number = std::get_if<long double>(&arg);
      if (!number) Reject(pattern, "\"" + spec + "\"", "needs a floating-point argument");
      out += Fixed(*number, spec[2] - '0');
    }
  }
  return out;
}

std::string FormatLanguageText(const std::string& pattern, std::initializer_list<FormatArg> args) {
  try {
    return Format(pattern, args);
  } catch (const EConvertError&) {
    // Text already expanded before the error is lost with Format's local string, so no half-filled
    // result appears.
    return pattern;
  }
}

}  // namespace text
