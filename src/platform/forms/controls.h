#pragma once
// The window library's controls as plain data: the launcher window and the high-score dialog are built from
// these; the window layer draws them and feeds clicks and typing back. Texts are Windows-1250 bytes.
#include <functional>
#include <string>
#include <vector>

enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TControl {
 public:
  virtual ~TControl() = default;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Enabled = true;
  int TabOrder = 0;
};

class TLabel : public TControl {
 public:
  std::string Caption;
  bool Centered = false;
  bool WordWrap = false;
};

// A picture loaded from a BMP file; the window layer decodes it.
class TImage : public TControl {
 public:
  std::string PictureFile;
  unsigned Revision = 0;
  // Raises EInOutError when the file is missing.
  void LoadFromFile(const std::string& fileName);
};

class TButton : public TControl {
 public:
  std::string Caption;
  bool Bold = false;
  bool Default = false;  // Enter presses it
  bool WordWrap = false;
  TModalResult ModalResult = TModalResult::mrNone;
  std::function<void(TButton* sender)> OnClick;
};

class TComboBox : public TControl {
 public:
  std::vector<std::string> Items;
  int ItemIndex = -1;  // -1: no selection
  void SetItemIndex(int index) {
    ItemIndex = (index >= 0 && index < static_cast<int>(Items.size())) ? index : -1;
  }
};

class TSpeedButton : public TControl {
 public:
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Down = false;
  std::string GlyphFile;
  std::vector<TSpeedButton*> Group;  // the other buttons of its group
  // A click as the player makes it: a button of a group goes down and releases its partners; with AllowAllUp
  // a click on the down button releases it.
  void Click();
};

class TEdit : public TControl {
 public:
  std::string Text;
  // The most characters the player can type or paste in; 0: no limit.
  size_t MaxLength = 0;
};

class TForm {
 public:
  virtual ~TForm() = default;
  std::string Caption;
  int Left = 0, Top = 0, ClientWidth = 0, ClientHeight = 0;
  bool Visible = false;
  TModalResult ModalResult = TModalResult::mrNone;
  std::vector<TControl*> Controls;  // in tab order where it matters
  void Show() { Visible = true; }
  void Hide() { Visible = false; }
  // Closing the main form ends the program.
  void Close();
  bool CloseRequested() const { return closeRequested_; }

 private:
  bool closeRequested_ = false;
};
