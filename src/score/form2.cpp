#include "score/form2.h"

#include <utility>

#include "platform/forms/application.h"
#include "score_check/score_check.h"
#include "score_check/transliteration.h"

namespace {

void Place(TControl& control, int left, int top, int width, int height, int tabOrder = 0) {
  control.Left = left;
  control.Top = top;
  control.Width = width;
  control.Height = height;
  control.TabOrder = tabOrder;
}

}  // namespace

TForm2::TForm2(TScoreDialogHost host) : host_(std::move(host)) {
  ClientWidth = 300;
  ClientHeight = 402;
  Place(Image1, 0, 0, 300, 115);
  Place(Label3, 64, 136, 177, 73);
  Label3.Centered = true;
  Label3.WordWrap = true;
  Place(Label1, 64, 216, 177, 13);
  Place(Edit1, 64, 232, 177, 21, 0);
  Place(Label2, 64, 264, 177, 13);
  Place(Edit2, 64, 280, 177, 21, 1);
  // The score server takes no longer values: the edits take no more, so a score is never lost to a long name.
  Edit1.MaxLength = MaxPlayerLength;
  Edit2.MaxLength = MaxEmailLength;
  Place(Button1, 64, 312, 177, 25, 2);
  Place(Button2, 64, 340, 177, 25, 3);
  Place(Button3, 64, 368, 177, 25, 4);
  // All three buttons close the dialog; the window sets the result before the click handler runs.
  for (TButton* button : {&Button1, &Button2, &Button3}) button->ModalResult = TModalResult::mrOk;
  Button1.OnClick = [this](TButton* sender) { Button1Click(sender); };
  Button2.OnClick = [this](TButton* sender) { Button1Click(sender); };
  Place(Button4, 64, 117, 177, 17, 5);
  Button4.OnClick = [this](TButton*) {
    if (host_.ShowCostTable) host_.ShowCostTable();
  };
  // Drawing order; the focusable ones come in their tab order.
  Controls = {&Image1, &Label3, &Label1, &Edit1, &Label2, &Edit2, &Button1, &Button2, &Button3, &Button4};
}

void TForm2::Button1Click(TButton* sender) {
  const std::string player = score::Transliterate(Edit1.Text).substr(0, MaxPlayerLength);
  const std::string mail = score::Transliterate(Edit2.Text).substr(0, MaxEmailLength);
  if (player == Edit1.Text && mail == Edit2.Text) {
    // A name another player took first would only be turned away: the player chooses another one here.
    if (!player.empty() && host_.NameIsOurs && !host_.NameIsOurs(player)) {
      forms::ShowMessage(host_.Text("NAMETAKEN"));
      ModalResult = TModalResult::mrNone;
      return;
    }
    host_.Submit(Score, player, mail, sender == &Button1);
    if (sender == &Button2) forms::ShowMessage(host_.Text("SUBMITLATERMSG"));
    return;
  }
  Edit1.Text = player;
  Edit2.Text = mail;
  forms::ShowMessage(host_.Text("ILLEGALCHARS"));
  ModalResult = TModalResult::mrNone;
}
