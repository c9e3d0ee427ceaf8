/*
 * Cleans, reads and writes the player's name, and lays out the small prompt that asks for it. The
 * name is cleaned on writing and again on reading, so a file edited by hand obeys the same limits.
 */
#include "score/player_name.h"

#include "platform/os/errors.h"
#include "platform/os/file_write.h"
#include "score_check/score_check.h"
#include "text/key_value_lines.h"

namespace score {

std::string CleanPlayerName(const std::string& utf8) {
  std::string kept;
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes the character has: 0xC5 starts one of two bytes. A stray
    // continuation byte counts as one character.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Skipped before the limit is tested, so control characters use up none of it.
    if (lead < 0x20 || lead == 0x7F) {
      ++i;
      continue;
    }
    if (characters == MaxPlayerLength) break;
    kept += utf8.substr(i, length);
    ++characters;
    i += length;
  }
  // Trimmed after the cut: leading blanks count towards the limit, and a blank left at the end by
  // the cut goes too.
  const size_t first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

std::string ReadPlayerName(const std::string& file) {
  try {
    return CleanPlayerName(
        text::ValueOfKey(text::SplitLines(text::ReadWholeFile(file, "Player file")), "PLAYER"));
  } catch (const EInOutError&) {
    return "";
  }
}

void WritePlayerName(const std::string& file, const std::string& utf8) {
  // Cleaning drops line breaks, so a name cannot add a second line to the file.
  os::WriteFileAtomically(file, "PLAYER=" + CleanPlayerName(utf8) + "\r\n");
}

}  // namespace score

TNamePrompt::TNamePrompt() {
  ClientWidth = 300;
  ClientHeight = 126;
  auto place = [](TControl& control, int left, int top, int width, int height, int tabOrder) {
    control.Left = left;
    control.Top = top;
    control.Width = width;
    control.Height = height;
    control.TabOrder = tabOrder;
  };
  place(Label1, 16, 12, 268, 30, 0);
  Label1.WordWrap = true;
  place(Edit1, 16, 48, 268, 21, 0);
  Edit1.MaxLength = MaxPlayerLength;
  place(Button1, 16, 86, 128, 25, 1);
  place(Button2, 156, 86, 128, 25, 2);
  Button1.Default = true;
  Button1.ModalResult = TModalResult::mrOk;
  Button2.ModalResult = TModalResult::mrCancel;
  Controls = {&Label1, &Edit1, &Button1, &Button2};
}
