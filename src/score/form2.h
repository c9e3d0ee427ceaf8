#pragma once
// TForm2: the high-score dialog shown once, after the last level.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/controls.h"

// What the dialog needs of the game: its texts, and handing a score on (to the browser now, or as a
// shortcut).
struct TScoreDialogHost {
  std::function<std::string(const std::string& key)> Text;
  std::function<void(int32_t score, const std::string& player, const std::string& email, bool sendNow)>
      Submit;
  // False when the score server says another player took the name (then nothing is sent); true otherwise,
  // also when the server cannot be asked. Empty: no one is asked.
  std::function<bool(const std::string& player)> NameIsOurs;
  // Opens the score server's cost table, which ranks only what the server ran itself.
  std::function<void()> ShowCostTable;
};

class TForm2 : public TForm {
 public:
  explicit TForm2(TScoreDialogHost host);
  TImage Image1;
  TLabel Label1, Label2, Label3;
  TEdit Edit1, Edit2;
  TButton Button1, Button2, Button3;
  // Beyond the dialog's own three: a small link to the cost table above the text, last in the tab order; it
  // leaves the dialog open.
  TButton Button4;
  int32_t Score = 0;
  // Shared by Button1 (send now) and Button2 (save a shortcut).
  void Button1Click(TButton* sender);

 private:
  TScoreDialogHost host_;
};
