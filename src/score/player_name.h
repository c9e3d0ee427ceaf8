#pragma once
// The name a player's designs go to the score server under: the one given in the high-score dialog, or asked
// once with a small prompt, and kept in the player's folder (player.ini: PLAYER=<name in UTF-8>).
#include <string>

#include "platform/forms/controls.h"

inline constexpr const char* PlayerNameFile = "player.ini";

namespace score {

// Blanks at either end and control characters dropped, at most MaxPlayerLength characters (UTF-8 kept whole).
std::string CleanPlayerName(const std::string& utf8);
// The kept name, empty when there is none or the file cannot be read.
std::string ReadPlayerName(const std::string& file);
// EInOutError when it cannot be written.
void WritePlayerName(const std::string& file, const std::string& utf8);

}  // namespace score

// The prompt: a line of text, the name's edit, OK and Cancel (texts set by the caller, in Windows-1250).
class TNamePrompt : public TForm {
 public:
  TNamePrompt();
  TLabel Label1;
  TEdit Edit1;
  TButton Button1, Button2;
};
