#pragma once
// The game keeps its texts as Windows-1250 bytes (language files, fonts, the edits of the dialogs); the
// windowing side speaks UTF-8. These convert between the two with iconv.
#include <string>

namespace os {

// Every byte becomes its character; the five codes Windows-1250 leaves undefined become "?".
std::string Cp1250ToUtf8(const std::string& cp1250);

// The Unicode character of one Windows-1250 code, or 0 for the five codes the code page leaves undefined.
char32_t Cp1250CodeToUnicode(unsigned char code);

// Characters that Windows-1250 cannot hold, and broken UTF-8 sequences, become "_".
std::string Utf8ToCp1250(const std::string& utf8);

}  // namespace os
