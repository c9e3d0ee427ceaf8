#pragma once
// The in-scene GUI drawn over the 3D view: forms with buttons, check boxes and labels, skinned by the named
// nine-rectangle layouts of a GUI layout file. Positions are absolute screen pixels (top left origin);
// moving a form moves its controls with it.
#include <functional>
#include <string>

#include "platform/scene/gui_layout_file.h"
#include "platform/scene/scene_object.h"

class TGLBitmapFont;
class TGLMaterialLibrary;

class TGLGuiLayout {
 public:
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  std::string Material;  // library material holding the skin picture ("GUI")
  std::string FileName;
  GuiLayoutFile Data;
  // Loads FileName; a missing or damaged file raises EInOutError.
  void LoadFromFile(const std::string& fileName);
  const std::array<GuiRect, 9>* Find(const std::string& layoutName) const;
};

enum class TGUIMouseAction { maDown, maUp, maMove };

class TGLBaseControl : public TGLBaseSceneObject {
 public:
  float Width = 0, Height = 0;
  std::string Caption;  // Windows-1250
  bool Enabled = true;
  TGLGuiLayout* GuiLayout = nullptr;
  std::string GuiLayoutName;
  TGLBitmapFont* BitmapFont = nullptr;
  TColor DefaultColor = clr::White;
  bool Inside(int x, int y) const;  // inclusive bounds
  virtual void MouseDown(TMouseButton, TShiftState, int, int) {}
  virtual void MouseUp(TMouseButton, TShiftState, int, int) {}
  virtual void MouseMove(TShiftState, int, int) {}
};

class TGLLabel : public TGLBaseControl {
 public:
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextLayout TextLayout = TTextLayout::tlCenter;
};

class TGLButton : public TGLBaseControl {
 public:
  std::string PressedLayoutName = "button_down";
  bool Pressed = false;  // drawn with the pressed layout while the left button is held on it
  std::function<void(TGLButton* sender)> OnButtonClick;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};

class TGLCheckBox : public TGLBaseControl {
 public:
  int Group = -1;  // boxes of one group (>= 0) are exclusive: checking one clears the others
  std::string CheckedLayoutName = "checkbox_checked";
  std::string UncheckedLayoutName = "checkbox_unchecked";
  bool Checked() const { return checked_; }
  // Setting in code behaves like a click: group partners are cleared and OnChange fires on a change.
  void SetChecked(bool value);
  std::function<void(TGLCheckBox* sender)> OnChange;
  // Asked before the box handles any mouse action; clearing accept makes the box ignore it.
  std::function<void(TGLCheckBox* sender, TShiftState shift, TGUIMouseAction action, TMouseButton button,
                     int x, int y, bool& accept)>
      OnAcceptMouseQuery;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  bool AcceptMouse(TShiftState shift, TGUIMouseAction action, TMouseButton button, int x, int y);
  bool checked_ = false;
};

class TGLForm : public TGLBaseControl {
 public:
  TColor TitleColor = clr::White;
  int TitleOffset = 0;
  TGLBaseControl* FocusedControl = nullptr;
  // Moves the form and every control on it by (dx, dy) pixels.
  void MoveGUI(float dx, float dy);
  // Hands a mouse event to the control under the cursor (the control pressed keeps the release).
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  TGLBaseControl* ControlAt(int x, int y) const;
  TGLBaseControl* pressed_ = nullptr;
};
