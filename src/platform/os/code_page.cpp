#include "platform/os/code_page.h"

#include <iconv.h>

#include <cerrno>

#include "platform/os/errors.h"

namespace {

// One converter per direction, opened once; the game converts on the main thread only, but tests and timers
// must not share a converter's shift state, hence one per thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(std::string("Text conversion from ") + from + " to " + to + " is not available");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the whole input; an input sequence the target cannot take is skipped (its length is given by
  // skipLength) and replaced by `replacement`.
  template <class SkipLength>
  std::string Convert(const std::string& input, char replacement, SkipLength skipLength) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t result = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      out.append(buffer, dst);
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unconvertible or cut-off sequence.
      const size_t skip = skipLength(reinterpret_cast<const unsigned char*>(in), inLeft);
      in += skip;
      inLeft -= skip;
      out.push_back(replacement);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// How much of a rejected UTF-8 input to drop: the lead byte and the continuation bytes that belong to it, so
// one bad character costs one "_" and the text after it survives.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  const unsigned char lead = p[0];
  size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  size_t skip = 1;
  while (skip < length && skip < left && (p[skip] & 0xC0) == 0x80) ++skip;
  return skip;
}

}  // namespace

namespace os {

std::string Cp1250ToUtf8(const std::string& cp1250) {
  thread_local Converter converter("UTF-8", "WINDOWS-1250");
  return converter.Convert(cp1250, '?', [](const unsigned char*, size_t) { return size_t{1}; });
}

char32_t Cp1250CodeToUnicode(unsigned char code) {
  const std::string utf8 = Cp1250ToUtf8(std::string(1, static_cast<char>(code)));
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8 == "?" && code != '?') return 0;  // undefined in the code page
  switch (utf8.size()) {
    case 1:
      return p[0];
    case 2:
      return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
      return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
      return 0;  // Windows-1250 holds nothing beyond the Basic Multilingual Plane
  }
}

std::string Utf8ToCp1250(const std::string& utf8) {
  thread_local Converter converter("WINDOWS-1250", "UTF-8");
  return converter.Convert(utf8, '_', Utf8SequenceLength);
}

}  // namespace os
