/*
 * Pins down the pattern language of text::Format. One test compares exact output for the accepted
 * specifiers, the other feeds in patterns and arguments that must raise EConvertError. Together
 * they fix which precisions are allowed and that an argument's type has to match its specifier,
 * with no conversion between whole and real numbers.
 */
#include "text/text_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/os/errors.h"

TEST(Format, FillsTheGamesPatterns) {
  const std::string text = "Wood";
  EXPECT_EQ(text::Format("%s (%.0f)", {text, 29.6L}), "Wood (30)");
  EXPECT_EQ(text::Format("%s: %.0f$", {std::string("Cash"), -12.2L}), "Cash: -12$");
  EXPECT_EQ(text::Format("%s: %d/%d - %s: %s",
                         {std::string("Progress"), 3, 11, std::string("Time"), std::string("01:02:05")}),
            "Progress: 3/11 - Time: 01:02:05");
  EXPECT_EQ(text::Format("%.2d:%.2d:%.2d", {1, 2, 5}), "01:02:05");
  EXPECT_EQ(text::Format("%.2d:%.2d:%.2d", {100, 0, 0}), "100:00:00");
  EXPECT_EQ(text::Format("%.1d:%.2d:%.2d", {0, 12, 5}), "0:12:05");
  EXPECT_EQ(text::Format("%.4d.bmp", {7}), "0007.bmp");
  EXPECT_EQ(text::Format("%.4d.bmp", {12345}), "12345.bmp");
  // The precision counts digits and leaves out the sign, so -5 becomes -05.
  EXPECT_EQ(text::Format("%d %.2d", {-5, -5}), "-5 -05");
  // This value has no positive counterpart in long long, so code that negated it before printing
  // would overflow.
  EXPECT_EQ(text::Format("%d", {std::numeric_limits<long long>::min()}), "-9223372036854775808");
  EXPECT_EQ(text::Format("%.1f m", {12.34L}), "12.3 m");
  EXPECT_EQ(text::Format("100%% %s", {std::string("done")}), "100% done");
  // A text without specifiers comes back unchanged, arguments or not.
  EXPECT_EQ(text::Format("Level complete!", {std::string("0:12:05")}), "Level complete!");
  EXPECT_EQ(text::Format("", {}), "");
}

// Too few arguments are an error, although the test above accepts surplus ones.
TEST(Format, RejectsWhatItDoesNotUnderstand) {
  struct Case {
    const char* pattern;
    std::initializer_list<FormatArg> args;
  };
  const Case cases[] = {
      {"%x", {1}},
      {"%5d", {1}},
      {"%n", {}},
      {"50%", {}},
      {"%.3f", {1.0L}},
      {"%.2f", {1.0L}},
      {"%.3d", {1}},
      {"%.", {1}},
      {"%s", {}},
      {"%s", {1}},
      {"%d", {std::string("1")}},
      {"%d", {1.0L}},
      {"%.0f", {1}},
      {"%s and %s", {std::string("a")}},
  };
  for (const Case& c : cases) {
    try {
      text::Format(c.pattern, c.args);
      ADD_FAILURE() << c.pattern << " was accepted";
    } catch (const EConvertError& e) {
      // The message has to quote the whole pattern, so that the faulty text can be found.
      EXPECT_NE(std::string(e.what()).find(c.pattern), std::string::npos) << e.what();
    }
  }
}
