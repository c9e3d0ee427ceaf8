#pragma once
// TForm2: the high-score dialog shown once, after the last level.
#include <cstdint>

#include "platform/forms/controls.h"

class TForm1;

class TForm2 : public TForm {
 public:
  explicit TForm2(TForm1& mainForm);
  TImage Image1;
  TLabel Label1, Label2, Label3;
  TEdit Edit1, Edit2;
  TButton Button1, Button2, Button3;
  int32_t Score = 0;
  // Shared by Button1 (send now) and Button2 (save a shortcut).
  void Button1Click(TButton* sender);

 private:
  TForm1& main_;
};
