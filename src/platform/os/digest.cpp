/*
 * Hashes a block of memory with a single OpenSSL call and spells the digest out as text.
 */
#include "platform/os/digest.h"

#include <openssl/evp.h>

#include "platform/os/errors.h"

namespace os {

std::string Sha256Hex(const void* bytes, size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
    throw EInOutError("SHA-256 is not available");
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first, so the byte 0x3A becomes "3a".
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

}  // namespace os
