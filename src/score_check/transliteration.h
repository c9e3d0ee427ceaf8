#pragma once
// The name filter of the high-score dialog: the server takes only blanks, "-", ".", "@", "_" and the letters
// A-Z and a-z. Czech letters lose their accents; anything else becomes "_".
#include <string>

#include "score_check/score_check.h"  // IsAdmittedChar

namespace score {

// Text and result are Windows-1250 bytes; the result has exactly as many characters as the text.
std::string Transliterate(const std::string& cp1250);

}  // namespace score
