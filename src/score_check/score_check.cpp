#include "score_check/score_check.h"

#include <openssl/evp.h>

#include "platform/os/errors.h"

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

std::string ScoreCheck(const std::string& player, int32_t score, const std::string& secret,
                       const std::string& rand) {
  return Md5Hex(std::string(GameId) + player + std::to_string(score) + secret + rand);
}
