#pragma once
// Content hashes for files that must be recognised elsewhere (a level's design on a score server).
#include <cstddef>
#include <string>

namespace os {

// SHA-256 of the bytes, as 64 lowercase hex digits.
std::string Sha256Hex(const void* bytes, size_t size);

}  // namespace os
