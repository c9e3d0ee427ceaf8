#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/game_menu.h"
#include "platform/scene/gui.h"

namespace {

constexpr TMouseButton L = TMouseButton::mbLeft, R = TMouseButton::mbRight;
const TShiftState none;

// A form like the building panel: three material boxes in one group, two boxes alone in their groups, a
// button and a label over part of the button.
class GuiForm : public testing::Test {
 protected:
  GuiForm() {
    form_ = root_.AddNewChild<TGLForm>();
    form_->Position = {100, 50, 0};
    form_->Width = 128;
    form_->Height = 296;
    for (int i = 0; i < 3; ++i) material_.push_back(Box(12, 80 + 16 * i, 1));
    deck_ = Box(12, 128, 2);
    grid_ = Box(12, 150, 3);
    material_[0]->SetChecked(true);
    for (auto* box : {material_[0], material_[1], material_[2], deck_, grid_})
      box->OnChange = [this](TGLCheckBox* sender) { changes_.push_back(sender); };
    button_ = form_->AddNewChild<TGLButton>();
    Place(button_, 25, 35, 80, 25);
    button_->OnButtonClick = [this](TGLButton*) { ++clicks_; };
    auto* label = form_->AddNewChild<TGLLabel>();
    Place(label, 20, 30, 50, 50);
  }

  TGLCheckBox* Box(float x, float y, int group) {
    auto* box = form_->AddNewChild<TGLCheckBox>();
    Place(box, x, y, 14, 14);
    box->Group = group;
    return box;
  }
  void Place(TGLBaseControl* c, float x, float y, float w, float h) {
    c->Position = {100 + x, 50 + y, 0};
    c->Width = w;
    c->Height = h;
  }
  // A click of the form at a point of a control (relative to its top left corner).
  void Click(TGLBaseControl* c, int dx = 3, int dy = 3, TMouseButton button = L) {
    const int x = static_cast<int>(c->Position.X) + dx, y = static_cast<int>(c->Position.Y) + dy;
    form_->MouseDown(button, none, x, y);
    form_->MouseUp(button, none, x, y);
  }
  std::vector<bool> Checked() const {
    std::vector<bool> result;
    for (auto* box : {material_[0], material_[1], material_[2], deck_, grid_})
      result.push_back(box->Checked());
    return result;
  }

  TGLDummyCube root_;
  TGLForm* form_;
  std::vector<TGLCheckBox*> material_;
  TGLCheckBox *deck_, *grid_;
  TGLButton* button_;
  int clicks_ = 0;
  std::vector<TGLCheckBox*> changes_;
};

TEST_F(GuiForm, GroupedBoxesAreExclusiveAndLonelyBoxesToggle) {
  Click(material_[1]);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(changes_, (std::vector<TGLCheckBox*>{material_[0], material_[1]}));
  Click(material_[1]);  // a checked box of a group stays checked
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(changes_.size(), 2u);

  Click(deck_);
  Click(grid_);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, true, true}));
  Click(deck_);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false, true}));
  Click(grid_, 3, 3, R);  // only the left button works a box
  EXPECT_TRUE(grid_->Checked());

  // Setting from code is a click: partners clear, OnChange fires on a change only.
  changes_.clear();
  material_[2]->SetChecked(true);
  EXPECT_EQ(changes_, (std::vector<TGLCheckBox*>{material_[1], material_[2]}));
  material_[2]->SetChecked(true);
  grid_->SetChecked(false);
  EXPECT_EQ(changes_.size(), 3u);
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(GuiForm, AcceptQueryIsAskedForEveryActionAndCanRefuse) {
  std::vector<TGUIMouseAction> asked;
  for (auto* box : material_)
    box->OnAcceptMouseQuery = [&](TGLCheckBox* sender, TShiftState, TGUIMouseAction action, TMouseButton, int,
                                  int, bool& accept) {
      asked.push_back(action);
      if (sender->Checked()) accept = false;  // the game's rule: a chosen material ignores the mouse
    };
  Click(material_[2]);
  EXPECT_EQ(asked, (std::vector<TGUIMouseAction>{TGUIMouseAction::maDown, TGUIMouseAction::maUp}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false, false}));

  // A box that refuses ignores even a click that would toggle it.
  deck_->OnAcceptMouseQuery = [](TGLCheckBox*, TShiftState, TGUIMouseAction, TMouseButton, int, int,
                                 bool& accept) { accept = false; };
  Click(deck_);
  EXPECT_FALSE(deck_->Checked());
}

TEST_F(GuiForm, ButtonClicksOnPressAndReleaseBothInside) {
  const int x = static_cast<int>(button_->Position.X), y = static_cast<int>(button_->Position.Y);
  Click(button_, 40, 20);  // under the label's corner too: labels never take the mouse
  EXPECT_EQ(clicks_, 1);
  Click(button_, 80, 25);  // the far corner counts as inside
  EXPECT_EQ(clicks_, 2);
  Click(button_, 40, 10, R);
  EXPECT_EQ(clicks_, 2);

  form_->MouseDown(L, none, x + 5, y + 5);
  EXPECT_TRUE(button_->Pressed);
  form_->MouseUp(L, none, x + 90, y + 5);  // released beside it: the button still hears it, no click
  EXPECT_FALSE(button_->Pressed);
  EXPECT_EQ(clicks_, 2);

  form_->MouseDown(L, none, x - 5, y + 5);  // pressed beside it, released on it
  form_->MouseUp(L, none, x + 5, y + 5);
  EXPECT_EQ(clicks_, 2);

  button_->Enabled = false;
  Click(button_);
  EXPECT_EQ(clicks_, 2);
}

TEST_F(GuiForm, MoveGUIMovesTheFormWithEverythingOnIt) {
  form_->MoveGUI(886, 10);
  EXPECT_EQ(form_->Position, (TGLCoordinates{986, 60, 0}));
  EXPECT_EQ(button_->Position, (TGLCoordinates{1011, 95, 0}));
  EXPECT_EQ(deck_->Position, (TGLCoordinates{998, 188, 0}));
  EXPECT_TRUE(form_->Inside(986, 60));
  EXPECT_TRUE(form_->Inside(986 + 128, 60 + 296));
  EXPECT_FALSE(form_->Inside(985, 60));
  Click(button_);
  EXPECT_EQ(clicks_, 1);
}

// The game menu's list: no wrap-around, disabled items skipped, Selected clamped.
TEST(GameMenu, NavigationTable) {
  TGLGameMenu menu;
  for (const char* item : {"start", "restart", "credits", "help", "quit"}) menu.ItemsAdd(item);
  struct Step {
    const char* action;
    int selected;
  };
  const Step mainList[] = {{"down", 1}, {"down", 2},  {"down", 3}, {"down", 4},  {"down", 4},
                           {"up", 3},   {"set 0", 0}, {"up", 0},   {"set 9", 4}, {"set -3", 0}};
  auto run = [&](const Step& step) {
    const std::string a = step.action;
    if (a == "down") menu.SelectNext();
    if (a == "up") menu.SelectPrev();
    if (a.rfind("set ", 0) == 0) menu.SetSelected(std::stoi(a.substr(4)));
    EXPECT_EQ(menu.Selected(), step.selected) << a;
  };
  for (const Step& step : mainList) run(step);

  // The confirmation list: two empty disabled items, then yes and no.
  menu.ItemsClear();
  for (const char* item : {"", "", "yes", "no"}) menu.ItemsAdd(item);
  menu.SetItemEnabled(0, false);
  menu.SetItemEnabled(1, false);
  menu.SetSelected(2);
  const Step confirmation[] = {{"up", 2}, {"down", 3}, {"down", 3}, {"up", 2}, {"set 4", 3}};
  for (const Step& step : confirmation) run(step);
  EXPECT_FALSE(menu.ItemEnabled(1));
  EXPECT_TRUE(menu.ItemEnabled(2));
  EXPECT_FALSE(menu.ItemEnabled(7));

  menu.SetItem(2, "ano");
  menu.SetItem(9, "ignored");
  EXPECT_EQ(menu.Items(), (std::vector<std::string>{"", "", "ano", "no"}));
}

}  // namespace
