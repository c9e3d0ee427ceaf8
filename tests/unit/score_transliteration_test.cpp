/*
 * Checks score::Transliterate as a byte-for-byte map and then on whole strings. The first two
 * tests divide the codes 1 to 255 between them: 28 accented letters lose their accents, and any
 * other code comes back unchanged or as an underscore. Both tests hold the same 28 codes, once as
 * numbers and once as a string, so a letter added to one must be added to the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "score_check/transliteration.h"

namespace {

// Where char is signed, 138 turns into -118, but the byte stays the same and so do the
// comparisons.
std::string Byte(int code) {
  return std::string(1, static_cast<char>(code));
}

TEST(Transliterate, CzechLettersLoseTheirAccents) {
  const struct {
    int code;
    char plain;
  } table[] = {{138, 'S'}, {141, 'T'}, {142, 'Z'}, {154, 's'}, {157, 't'}, {158, 'z'}, {193, 'A'},
               {200, 'C'}, {201, 'E'}, {204, 'E'}, {205, 'I'}, {207, 'D'}, {210, 'N'}, {216, 'R'},
               {217, 'U'}, {218, 'U'}, {221, 'Y'}, {225, 'a'}, {232, 'c'}, {233, 'e'}, {236, 'e'},
               {237, 'i'}, {239, 'd'}, {242, 'n'}, {248, 'r'}, {249, 'u'}, {250, 'u'}, {253, 'y'}};
  for (const auto& row : table)
    EXPECT_EQ(score::Transliterate(Byte(row.code)), std::string(1, row.plain)) << row.code;
}

TEST(Transliterate, EveryOtherCodeIsAdmittedOrBecomesUnderscore) {
  const std::string accented =
      "\x8A\x8D\x8E\x9A\x9D\x9E\xC1\xC8\xC9\xCC\xCD\xCF\xD2\xD8\xD9\xDA\xDD"
      "\xE1\xE8\xE9\xEC\xED\xEF\xF2\xF8\xF9\xFA\xFD";
  const std::string admitted = " -.@_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int code = 1; code < 256; ++code) {
    const std::string c = Byte(code);
    // These become plain letters, so neither the character itself nor an underscore would be right
    // for them.
    if (accented.find(c) != std::string::npos) continue;
    const std::string expected = admitted.find(c) != std::string::npos ? c : "_";
    EXPECT_EQ(score::Transliterate(c), expected) << code;
  }
}

TEST(Transliterate, KeepsTheLengthAndTheOrder) {
  EXPECT_EQ(score::Transliterate("Ji\xF8\xED"), "Jiri");        // Jiří
  EXPECT_EQ(score::Transliterate("Hrac7"), "Hrac_");            // digits are never admitted
  EXPECT_EQ(score::Transliterate("\xD3scar \xF3"), "_scar _");  // Ó and ó are not in the table
  EXPECT_EQ(score::Transliterate("a\"b&c%d?e"), "a_b_c_d_e");   // nothing that means anything in an address
  EXPECT_EQ(score::Transliterate("pepa.novak-x_y@mail.cz"), "pepa.novak-x_y@mail.cz");
  EXPECT_EQ(score::Transliterate(""), "");
}

}  // namespace
