#pragma once
// A window of the window library drawn with Dear ImGui: the controls of a TForm (pictures, labels, edits,
// buttons, drop-down lists, toggle buttons) at their pixel places in an SDL window of the form's client size,
// with an OpenGL context and an ImGui context of its own. Typing and clicks go back into the controls; click
// handlers run after the frame is finished, guarded like every handler of the message loop.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/controls.h"

struct ImGuiContext;
struct ImFont;
struct ImGuiInputTextCallbackData;

class FormWindow {
 public:
  // x, y: the window's place on the screen (SDL_WINDOWPOS_CENTERED allowed). Raises EInOutError when no
  // window or OpenGL context can be had.
  FormWindow(TForm& form, int x, int y, uint32_t extraFlags = 0);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  uint32_t WindowID() const { return SDL_GetWindowID(window_); }
  SDL_Window* Window() const { return window_; }
  // An event of this window. The close box calls OnCloseBox.
  void HandleEvent(const SDL_Event& e);
  std::function<void()> OnCloseBox;
  // Escape, when set; otherwise Escape goes to the control that has the focus.
  std::function<void()> OnEscape;
  // The next frame gives the keyboard focus to the first control in tab order.
  void FocusFirstControl() { focusFirst_ = true; }
  // Shows or hides the window as the form's Visible says; true while it is shown.
  bool SyncVisibility();
  // A frame is due: input arrived lately, or a text cursor blinks.
  bool WantsFrame() const;
  // Draws one frame, then runs the click handlers it collected.
  void Draw();
  // The lines a label of that width shows the text in, with the window's font.
  int LineCount(const std::string& cp1250, int width) const;

 private:
  struct Picture {
    unsigned Texture = 0;
    int Width = 0, Height = 0;
    unsigned Revision = 0;
  };
  struct EditState {
    std::string Utf8;  // what the edit widget holds
    std::string Seen;  // the control's text it was made from
  };

  // Moves the window where it lies wholly on its display's usable area, whatever the display's size.
  void KeepOnScreen();
  void ApplyStyle();
  void LoadFonts();
  void DrawControl(TControl& control, int index);
  void DrawImage(TImage& image);
  void DrawLabel(TLabel& label);
  void DrawEdit(TEdit& edit);
  void DrawButton(TButton& button);
  void DrawComboBox(TComboBox& combo);
  void DrawSpeedButton(TSpeedButton& button);
  // Caption lines centred in the last item's rectangle.
  void DrawCaption(const std::string& cp1250, ImFont* font, bool wrap, float offset);
  void Press(TButton& button);
  const Picture& PictureOf(const std::string& file, unsigned revision);
  static int KeepCodePageChars(ImGuiInputTextCallbackData* data);
  // Cuts what was typed or pasted beyond the edit's MaxLength (UserData: the edit).
  static int KeepMaxLength(ImGuiInputTextCallbackData* data);

  TForm& form_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  std::map<std::string, Picture> pictures_;
  std::map<TEdit*, EditState> edits_;
  std::vector<std::function<void()>> pending_;
  std::vector<SDL_Scancode> keysDownThisFrame_;
  std::vector<SDL_Event> heldKeyUps_;
  int framesDue_ = 3;
  bool shown_ = false;
  bool textActive_ = false;
  bool enterPressed_ = false;
  bool enterTaken_ = false;
  bool focusFirst_ = false;
  int tabStep_ = 0;       // a Tab (+1) or Shift+Tab (-1) waiting for the next frame
  int focusTarget_ = -1;  // index into the form's controls that takes the focus this frame
  int focused_ = -1;      // index of the control that has the focus
};
