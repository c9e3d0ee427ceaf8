/*
 * Filters Windows-1250 text byte by byte: bytes that IsAdmittedChar accepts pass unchanged, and
 * only the rest are looked up in the accent table.
 */
#include "score_check/transliteration.h"

#include <array>

namespace {

// Windows-1250 codes of the Czech accented letters and the plain letters they become.
constexpr std::array<std::pair<unsigned char, char>, 28> Accented{{
    {138, 'S'}, {141, 'T'}, {142, 'Z'}, {154, 's'}, {157, 't'}, {158, 'z'}, {193, 'A'},
    {200, 'C'}, {201, 'E'}, {204, 'E'}, {205, 'I'}, {207, 'D'}, {210, 'N'}, {216, 'R'},
    {217, 'U'}, {218, 'U'}, {221, 'Y'}, {225, 'a'}, {232, 'c'}, {233, 'e'}, {236, 'e'},
    {237, 'i'}, {239, 'd'}, {242, 'n'}, {248, 'r'}, {249, 'u'}, {250, 'u'}, {253, 'y'},
}};

}  // namespace

namespace score {

std::string Transliterate(const std::string& cp1250) {
  std::string result;
  result.reserve(cp1250.size());
  for (const char ch : cp1250) {
    // Where char is signed, byte 232 would read as -24 and never equal its table code.
    const auto c = static_cast<unsigned char>(ch);
    if (IsAdmittedChar(c)) {
      result.push_back(ch);
      continue;
    }
    // Stays for a byte the table lacks: 232 becomes "c", but the digit "7" (55) becomes "_".
    char replacement = '_';
    // The codes are distinct, so at most one entry matches and running on is harmless.
    for (const auto& [code, plain] : Accented)
      if (code == c) replacement = plain;
    result.push_back(replacement);
  }
  return result;
}

}  // namespace score
