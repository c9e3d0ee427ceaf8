#pragma once
// The name filter of the high-score dialog: the server takes only blanks, "-", ".", "@", "_" and the letters
// A-Z and a-z. Czech letters lose their accents; anything else becomes "_".
#include <string>

// Text and result are Windows-1250 bytes; the result has exactly as many characters as the text.
std::string Transliterate(const std::string& cp1250);

// True for the characters a nickname or e-mail address may hold as they are.
bool IsAdmittedChar(unsigned char c);
