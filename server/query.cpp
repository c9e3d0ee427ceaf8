/*
 * Splits a request target into its path and query values. ParseTarget cuts the raw text at '?',
 * '&' and '=' first and decodes each piece afterwards; one broken escape in any piece makes the
 * whole parse give nothing.
 */
#include "query.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%') {
      // Both digits must be there: in "%4" i + 2 equals the size, so it is refused, while "%41"
      // gives 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<RequestTarget> ParseTarget(const std::string& target) {
  if (target.empty() || target[0] != '/') return std::nullopt;
  RequestTarget parsed;
  const auto mark = target.find('?');
  // Decoding after the cut keeps an escaped "%3F" in the path from starting a query.
  auto path = Decode(target.substr(0, mark));
  if (!path) return std::nullopt;
  parsed.Path = *path;
  if (mark == std::string::npos) return parsed;
  const std::string query = target.substr(mark + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const auto equals = pair.find('=');
      auto key = Decode(pair.substr(0, equals));
      auto value = Decode(equals == std::string::npos ? "" : pair.substr(equals + 1));
      if (!key || !value) return std::nullopt;
      // Keys are compared decoded, so "a=1&%61=2" names one key twice and is refused.
      if (!parsed.Values.emplace(std::move(*key), std::move(*value)).second) return std::nullopt;
    }
    start = end + 1;
  }
  return parsed;
}

std::string PathOf(const std::string& target) {
  return target.substr(0, target.find('?'));
}
