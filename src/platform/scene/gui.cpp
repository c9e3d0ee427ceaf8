#include "platform/scene/gui.h"

#include <vector>

// ---- Skin layout ----

void TGLGuiLayout::LoadFromFile(const std::string& fileName) {
  // Read first: a damaged file raises and leaves the current layouts in place.
  GuiLayoutFile data = GuiLayoutFile::Load(fileName);
  Data = std::move(data);
  FileName = fileName;
}

const std::array<GuiRect, 9>* TGLGuiLayout::Find(const std::string& layoutName) const {
  auto it = Data.Layouts.find(layoutName);
  return it == Data.Layouts.end() ? nullptr : &it->second;
}

// ---- Controls ----

namespace {

// The form a control sits on, or none for a control outside any form.
TGLForm* OwningForm(TGLBaseSceneObject* control) {
  for (TGLBaseSceneObject* p = control->Parent(); p; p = p->Parent())
    if (auto* form = dynamic_cast<TGLForm*>(p)) return form;
  return nullptr;
}

template <class T>
void CollectDescendants(TGLBaseSceneObject* root, std::vector<T*>& out) {
  for (int i = 0; i < root->Count(); ++i) {
    TGLBaseSceneObject* child = root->Children(i);
    if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
    CollectDescendants(child, out);
  }
}

// The other boxes of a box's group: on the same form, or under the same parent when it is on no form.
std::vector<TGLCheckBox*> GroupPartners(TGLCheckBox* box) {
  std::vector<TGLCheckBox*> all, partners;
  if (box->Group < 0) return partners;
  TGLBaseSceneObject* scope = OwningForm(box);
  if (!scope) scope = box->Parent();
  if (!scope) return partners;
  CollectDescendants(scope, all);
  for (TGLCheckBox* other : all)
    if (other != box && other->Group == box->Group) partners.push_back(other);
  return partners;
}

}  // namespace

bool TGLBaseControl::Inside(int x, int y) const {
  return x >= Position.X && x <= Position.X + Width && y >= Position.Y && y <= Position.Y + Height;
}

void TGLButton::MouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (!Enabled || button != TMouseButton::mbLeft) return;
  if (Inside(x, y)) Pressed = true;
}

// A click is a left press and a left release both on the button.
void TGLButton::MouseUp(TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::mbLeft) return;
  const bool click = Pressed && Enabled && Inside(x, y);
  Pressed = false;
  if (click && OnButtonClick) OnButtonClick(this);
}

void TGLCheckBox::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (value)
    for (TGLCheckBox* other : GroupPartners(this)) other->SetChecked(false);
  if (OnChange) OnChange(this);
}

bool TGLCheckBox::AcceptMouse(TShiftState shift, TGUIMouseAction action, TMouseButton button, int x, int y) {
  if (!Enabled) return false;
  bool accept = true;
  if (OnAcceptMouseQuery) OnAcceptMouseQuery(this, shift, action, button, x, y, accept);
  return accept;
}

// The box reacts to the left press: a box of a group is checked (it cannot be cleared by a click, one of the
// group stays chosen); a box alone in its group, or in none, toggles.
void TGLCheckBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!AcceptMouse(shift, TGUIMouseAction::maDown, button, x, y)) return;
  if (button != TMouseButton::mbLeft || !Inside(x, y)) return;
  if (!checked_)
    SetChecked(true);
  else if (GroupPartners(this).empty())
    SetChecked(false);
}

void TGLCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  AcceptMouse(shift, TGUIMouseAction::maUp, button, x, y);
}

// ---- Forms ----

void TGLForm::MoveGUI(float dx, float dy) {
  Position.X += dx;
  Position.Y += dy;
  std::vector<TGLBaseSceneObject*> descendants;
  CollectDescendants(this, descendants);
  for (TGLBaseSceneObject* d : descendants) {
    d->Position.X += dx;
    d->Position.Y += dy;
  }
}

// Labels only show text: they never take the mouse from a control they overlap.
TGLBaseControl* TGLForm::ControlAt(int x, int y) const {
  std::vector<TGLBaseControl*> controls;
  CollectDescendants(const_cast<TGLForm*>(this), controls);
  TGLBaseControl* hit = nullptr;
  for (TGLBaseControl* c : controls) {
    if (!c->Visible || dynamic_cast<TGLLabel*>(c) || !c->Inside(x, y)) continue;
    bool shown = true;
    for (TGLBaseSceneObject* p = c->Parent(); p && p != this; p = p->Parent()) shown = shown && p->Visible;
    if (shown) hit = c;  // later controls are drawn over earlier ones
  }
  return hit;
}

void TGLForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGLBaseControl* target = ControlAt(x, y);
  // A press whose release never reached this form leaves its button drawn down; a new press ends that.
  if (auto* stale = dynamic_cast<TGLButton*>(pressed_); stale && stale != target) stale->Pressed = false;
  pressed_ = target;
  if (target) target->MouseDown(button, shift, x, y);
}

void TGLForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGLBaseControl* target = pressed_ ? pressed_ : ControlAt(x, y);
  pressed_ = nullptr;
  if (target) target->MouseUp(button, shift, x, y);
}

void TGLForm::MouseMove(TShiftState shift, int x, int y) {
  if (TGLBaseControl* target = ControlAt(x, y)) target->MouseMove(shift, x, y);
}
