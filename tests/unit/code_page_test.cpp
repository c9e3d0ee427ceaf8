#include "platform/os/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, CzechTextsBothWays) {
  // "Příliš žluťoučký kůň úpěl ďábelské ódy" in Windows-1250 and in UTF-8.
  const std::string cp1250 =
      "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y";
  const std::string utf8 =
      "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 "
      "\xC3\xBAp\xC4\x9Bl \xC4\x8F\xC3\xA1\x62\x65lsk\xC3\xA9 \xC3\xB3\x64y";
  EXPECT_EQ(os::Cp1250ToUtf8(cp1250), utf8);
  EXPECT_EQ(os::Utf8ToCp1250(utf8), cp1250);
  EXPECT_EQ(os::Cp1250ToUtf8("640\xD7"
                             "480"),
            "640\xC3\x97"
            "480");
}

TEST(CodePage, OneCodeAsItsCharacter) {
  // The fonts are drawn code by code from this: one byte, one, two and three byte characters, undefined
  // codes.
  const struct {
    unsigned char Code;
    char32_t Character;
  } cases[] = {{'A', U'A'},       {'?', U'?'},       {0x8A, U'\u0160'}, {0x9A, U'\u0161'}, {0xEC, U'\u011B'},
               {0x80, U'\u20AC'}, {0xFF, U'\u02D9'}, {0xA0, U'\u00A0'}, {0x81, 0},         {0x83, 0},
               {0x88, 0},         {0x90, 0},         {0x98, 0}};
  for (const auto& c : cases) EXPECT_EQ(os::Cp1250CodeToUnicode(c.Code), c.Character) << int(c.Code);
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesOneUnderscoreEach) {
  EXPECT_EQ(os::Utf8ToCp1250("a\xCE\xA9z"), "a_z");          // Greek Omega
  EXPECT_EQ(os::Utf8ToCp1250("a\xF0\x9F\x98\x80z"), "a_z");  // an emoji, four bytes
  EXPECT_EQ(os::Utf8ToCp1250("a\xC5z"), "a_z");              // a cut-off sequence
  EXPECT_EQ(os::Utf8ToCp1250("a\x80\x80z"), "a__z");         // stray continuation bytes
  EXPECT_EQ(os::Utf8ToCp1250(std::string(2000, 'x') + "\xCE\xA9"), std::string(2000, 'x') + "_");
  EXPECT_EQ(os::Cp1250ToUtf8("a\x81z"), "a?z");  // undefined in Windows-1250
}

}  // namespace
