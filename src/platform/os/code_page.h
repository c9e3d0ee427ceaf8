#pragma once
// The game keeps its texts as Windows-1250 bytes (language files, fonts, the edits of the dialogs); the
// windowing side speaks UTF-8. These convert between the two with iconv.
#include <string>

// Every byte becomes its character; the five codes Windows-1250 leaves undefined become "?".
std::string Cp1250ToUtf8(const std::string& cp1250);

// Characters that Windows-1250 cannot hold, and broken UTF-8 sequences, become "_".
std::string Utf8ToCp1250(const std::string& utf8);
