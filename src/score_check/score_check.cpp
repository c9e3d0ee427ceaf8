/*
 * Holds the rules for score data: which characters a name may have, what a player key looks like,
 * how a settings line is read, and how the check value is computed from a score's fields.
 */
#include "score_check/score_check.h"

#include <openssl/evp.h>

#include "platform/os/errors.h"

// Digits are not admitted, so "Jan2" does not pass as it stands.
bool IsAdmittedChar(unsigned char c) {
  return c == ' ' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
    throw EConvertError("MD5 digest is not available");
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(hex[digest[i] >> 4]);
    text.push_back(hex[digest[i] & 15]);
  }
  return text;
}

// The parts are joined without separators, so their order and exact text decide the result; `rand`
// must be the same text that goes into the address.
std::string ScoreCheck(const std::string& player, int32_t score, const std::string& secret,
                       const std::string& rand) {
  return Md5Hex(std::string(GameId) + player + std::to_string(score) + secret + rand);
}

namespace {

bool SameKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = a[i], y = b[i];
    // Only ASCII letters are folded, by adding 32: 'S' (83) becomes 's' (115). Other bytes must
    // match exactly.
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

std::string WithoutBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string ScoreSettingValue(const std::string& fileText, const std::string& key) {
  size_t start = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = fileText.size();
    const std::string line = fileText.substr(start, end - start);
    // The line is split at its first '=', so a value may hold more of them: "a=b=c" gives "b=c".
    // The first line with the key wins, even when its value is empty.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameKey(WithoutBlanks(line.substr(0, eq)), key))
      return WithoutBlanks(line.substr(eq + 1));
    // After CR LF the next pass starts at the LF and sees an empty line, which has no '=' and is
    // passed over.
    start = end + 1;
  }
  return "";
}

bool IsPlayerKey(const std::string& text) {
  if (text.size() != PlayerKeyLength) return false;
  // Capital digits are refused; NewKey writes small ones.
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
