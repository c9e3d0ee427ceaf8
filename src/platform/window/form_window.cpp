/*
 * Draw builds one ImGui frame from the form's visible controls, renders it, and then runs the
 * button handlers that Press queued on the way. Between frames HandleEvent feeds ImGui, but it
 * keeps Tab, Enter and early key releases in members that the next Draw uses up. SyncVisibility
 * has to show the window before WantsFrame can report a frame due. Several windows may exist at
 * once, so the methods called from outside select this window's ImGui context before they use
 * ImGui. The controls hold Windows-1250 text, which is converted to UTF-8 for drawing and back
 * again when an edit changes.
 */
#include "platform/window/form_window.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <unistd.h>

#include "platform/forms/application.h"
#include "platform/forms/tab_order.h"
#include "platform/os/code_page.h"
#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "platform/os/picture_header.h"
#include "platform/render/bmp_texture.h"
#include "platform/scene/letterbox.h"

namespace {

// DejaVu Sans stands in for the window library's dialog font; its Latin Extended-A range carries the Czech
// letters the default ImGui font lacks.
constexpr const char* RegularFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float FontPixels = 13;
// Edits and drop-down lists are 21 pixels high.
constexpr float FieldHeight = 21;

// Every character Windows-1250 can hold.
const ImWchar CodePageRanges[] = {0x0020, 0x017F, 0x02C7, 0x02DD, 0x2013, 0x2030, 0x2039,
                                  0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0};

ImVec4 Rgb(int r, int g, int b) {
  return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

// The file is checked first because ImGui asserts on a font file it cannot open. Null tells
// LoadFonts to fall back.
ImFont* AddFont(ImGuiIO& io, const char* file) {
  if (access(file, R_OK) != 0) return nullptr;
  return io.Fonts->AddFontFromFileTTF(file, FontPixels, nullptr, CodePageRanges);
}

// The lines of a caption: CR, LF or CR LF break a line; with wrap, long lines break between words.
std::vector<std::string> CaptionLines(const std::string& utf8, ImFont* font, bool wrap, float width) {
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&] {
    // Empty lines are kept: "a", CR LF, CR LF, "b" gives three lines, and an empty caption gives
    // one.
    if (!wrap || line.empty()) {
      lines.push_back(line);
    } else {
      const char* begin = line.c_str();
      const char* end = begin + line.size();
      while (begin < end) {
        // At scale 1.0 the text is measured at the font's own size, so width is in pixels.
        const char* cut = font->CalcWordWrapPositionA(1.0f, begin, end, width);
        if (cut == begin) cut = begin + 1;  // a single character wider than the label
        // Spaces at a break are dropped from both sides of it, so that they do not push a centred
        // line off its middle.
        std::string part(begin, cut);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        lines.push_back(part);
        begin = cut;
        while (begin < end && *begin == ' ') ++begin;
      }
    }
    line.clear();
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' || utf8[i] == '\n') {
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      finish();
    } else {
      line.push_back(utf8[i]);
    }
  }
  // The last line has no break after it and is finished here. Text that ends in a break therefore
  // gets an empty last line.
  finish();
  return lines;
}

float TextWidth(ImFont* font, const std::string& utf8) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, utf8.c_str(), utf8.c_str() + utf8.size()).x;
}

}  // namespace

// Only a reference to the form is kept, so the form must outlive the window.
FormWindow::FormWindow(TForm& form, int x, int y, uint32_t extraFlags) : form_(form) {
  // SDL keeps these attributes for the whole program and reads them when a window and its context
  // are created. They are reset first so that nothing set for another window carries over.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  // The context shares no objects with others, so the textures in pictures_ can be used and
  // deleted only while this context is current.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  const std::string title = os::Cp1250ToUtf8(form.Caption);
  // The window is created hidden; SyncVisibility shows it once the form is Visible.
  window_ = SDL_CreateWindow(title.c_str(), x, y, form.ClientWidth, form.ClientHeight,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | extraFlags);
  if (!window_) throw EInOutError("Cannot open the window \"" + title + "\": " + SDL_GetError());
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    // The error text is copied before SDL_DestroyWindow can replace it. The window is destroyed by
    // hand because the destructor does not run when a constructor throws.
    const std::string cause = SDL_GetError();
    SDL_DestroyWindow(window_);
    throw EInOutError("Cannot open the window \"" + title + "\" with OpenGL 3.3: " + cause);
  }
  SDL_GL_MakeCurrent(window_, context_);
  // The launcher must never hold back the game's own frames waiting for a vertical retrace.
  SDL_GL_SetSwapInterval(0);

  imgui_ = ImGui::CreateContext();
  // CreateContext does not take over from a context that is already current, so the new one is
  // selected explicitly. The style, the fonts and the backends below all go to the current
  // context.
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written into the game folder
  io.LogFilename = nullptr;
  // The pointer belongs to the game: ImGui must not show it again while the full-screen view hides it.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
  ApplyStyle();
  LoadFonts();
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  // This is GLSL 1.50, which an OpenGL 3.3 core context accepts.
  ImGui_ImplOpenGL3_Init("#version 150");
}

// Both contexts are made current first, because the textures and the backends' objects are deleted
// through them. The backends shut down before the ImGui context goes, and the OpenGL context goes
// before its window.
FormWindow::~FormWindow() {
  SDL_GL_MakeCurrent(window_, context_);
  ImGui::SetCurrentContext(imgui_);
  for (auto& [file, picture] : pictures_)
    if (picture.Texture) glDeleteTextures(1, &picture.Texture);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(imgui_);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
}

void FormWindow::ApplyStyle() {
  // This fills in the whole colour table, so the colours not set below still have light values.
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowBorderSize = 0;
  style.WindowRounding = 0;
  style.FrameBorderSize = 1;
  style.FrameRounding = 2;
  style.PopupBorderSize = 1;
  style.PopupRounding = 0;
  // (21 - 13) / 2 = 4 pixels above and below the text make a field 21 pixels high.
  style.FramePadding = ImVec2(4, (FieldHeight - FontPixels) / 2);
  style.ItemSpacing = ImVec2(4, 2);
  style.ButtonTextAlign = ImVec2(0.5f, 0.5f);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = Rgb(0, 0, 0);
  c[ImGuiCol_TextDisabled] = Rgb(128, 128, 128);
  c[ImGuiCol_WindowBg] = Rgb(240, 240, 240);
  c[ImGuiCol_PopupBg] = Rgb(255, 255, 255);
  c[ImGuiCol_Border] = Rgb(160, 160, 160);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = Rgb(255, 255, 255);
  c[ImGuiCol_FrameBgHovered] = Rgb(255, 255, 255);
  c[ImGuiCol_FrameBgActive] = Rgb(255, 255, 255);
  c[ImGuiCol_Button] = Rgb(225, 225, 225);
  c[ImGuiCol_ButtonHovered] = Rgb(229, 241, 251);
  c[ImGuiCol_ButtonActive] = Rgb(204, 228, 247);
  c[ImGuiCol_Header] = Rgb(0, 120, 215);
  c[ImGuiCol_HeaderHovered] = Rgb(204, 228, 247);
  c[ImGuiCol_HeaderActive] = Rgb(204, 228, 247);
  c[ImGuiCol_NavHighlight] = Rgb(0, 120, 215);
  c[ImGuiCol_TextSelectedBg] = Rgb(0, 120, 215);
  // At 35 percent opacity the blue stays pale enough to read the black text over it.
  c[ImGuiCol_TextSelectedBg].w = 0.35f;
}

// Both pointers are set afterwards, so the drawing code uses them unchecked; without a bold file,
// bold_ is the same font as regular_. The regular font is added first because ImGui takes the
// first font in the atlas as its default.
void FormWindow::LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  regular_ = AddFont(io, RegularFontFile);
  if (!regular_) regular_ = io.Fonts->AddFontDefault();
  bold_ = AddFont(io, BoldFontFile);
  if (!bold_) bold_ = regular_;
}

void FormWindow::HandleEvent(const SDL_Event& e) {
  ImGui::SetCurrentContext(imgui_);
  // Any event asks for three frames, since ImGui may need more than one to settle hover, focus and
  // popups.
  framesDue_ = 3;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    if (OnCloseBox) OnCloseBox();
    return;
  }
  if (e.type == SDL_KEYDOWN) {
    const SDL_Keycode key = e.key.keysym.sym;
    // Enter is only noted here; Draw decides which button it presses. The key also goes on to
    // ImGui.
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) enterPressed_ = true;
    if (key == SDLK_ESCAPE && OnEscape) {
      OnEscape();
      return;
    }
    // Tab walks the form's own tab order, buttons included.
    if (key == SDLK_TAB) {
      // Tab is kept from ImGui, press and release alike, so that ImGui's own tabbing does not move
      // the focus as well. Draw turns this step into a new focus target.
      tabStep_ = (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1;
      return;
    }
    keysDownThisFrame_.push_back(e.key.keysym.scancode);
  }
  if (e.type == SDL_KEYUP) {
    if (e.key.keysym.sym == SDLK_TAB) return;
    // A key pressed and released between two frames would never be seen down: hold the release back a frame.
    for (SDL_Scancode down : keysDownThisFrame_)
      if (down == e.key.keysym.scancode) {
        heldKeyUps_.push_back(e);
        return;
      }
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
}

bool FormWindow::SyncVisibility() {
  // Only a change of Visible since the last call does anything, so this can be called on every
  // pass.
  if (form_.Visible != shown_) {
    shown_ = form_.Visible;
    if (shown_) {
      // The window is moved while it is still hidden, so it does not appear in one place and jump
      // to another.
      KeepOnScreen();
      SDL_ShowWindow(window_);
      framesDue_ = 3;
    } else {
      SDL_HideWindow(window_);
    }
  }
  return shown_;
}

void FormWindow::KeepOnScreen() {
  // A negative index means SDL cannot tell the display, and the first one is used. If the usable
  // area cannot be read either, the window stays where it is.
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return;
  ScreenRect now;
  SDL_GetWindowPosition(window_, &now.X, &now.Y);
  SDL_GetWindowSize(window_, &now.Width, &now.Height);
  const ScreenRect placed = scene::KeepInside(now, {usable.x, usable.y, usable.w, usable.h});
  if (placed.X != now.X || placed.Y != now.Y) SDL_SetWindowPosition(window_, placed.X, placed.Y);
}

bool FormWindow::WantsFrame() const {
  return shown_ && (framesDue_ > 0 || textActive_);
}

void FormWindow::Draw() {
  SDL_GL_MakeCurrent(window_, context_);
  ImGui::SetCurrentContext(imgui_);
  // The backends go first: they supply the display size, the time and the input that
  // ImGui::NewFrame reads.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##form", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PushFont(regular_);

  // Tab order: the focusable controls in the order of the form's list.
  std::vector<int> focusable;
  for (int i = 0; i < static_cast<int>(form_.Controls.size()); ++i) {
    TControl* c = form_.Controls[i];
    if (c->Visible && c->Enabled &&
        (dynamic_cast<TEdit*>(c) || dynamic_cast<TButton*>(c) || dynamic_cast<TComboBox*>(c) ||
         dynamic_cast<TSpeedButton*>(c)))
      focusable.push_back(i);
  }
  focusTarget_ = -1;
  if (tabStep_ != 0 && !focusable.empty()) {
    // This is a position in focusable, not in the form's list. focused_ still holds the previous
    // frame's answer here; it is cleared further down.
    int at = -1;
    for (int k = 0; k < static_cast<int>(focusable.size()); ++k)
      if (focusable[k] == focused_) at = k;
    const int count = static_cast<int>(focusable.size());
    // Adding count keeps the left side of % from going negative: with four controls, Shift+Tab on
    // the first gives (0 - 1 + 4) % 4 = 3, the last. With nothing focused, Tab starts at the first
    // control and Shift+Tab at the last.
    const int next = at < 0 ? (tabStep_ > 0 ? 0 : count - 1) : (at + tabStep_ + count) % count;
    focusTarget_ = focusable[next];
    // A widget still in use, such as an edit being typed in, is released so that it does not hold
    // on to the keyboard.
    if (ImGui::GetCurrentContext()->ActiveId != 0) ImGui::ClearActiveID();
  }
  tabStep_ = 0;
  // This comes after the Tab step and so overrides it, unless the form has no control to offer.
  if (focusFirst_) {
    focusFirst_ = false;
    if (const int first = forms::FirstInTabOrder(form_); first >= 0) focusTarget_ = first;
  }

  enterTaken_ = false;
  TButton* defaultButton = nullptr;
  // DrawControl sets this again for the control that has the focus; it stays -1 when none has.
  focused_ = -1;
  for (int i = 0; i < static_cast<int>(form_.Controls.size()); ++i) {
    TControl* control = form_.Controls[i];
    if (!control->Visible) continue;
    DrawControl(*control, i);
    // If several enabled buttons are marked Default, the last visible one in the list counts.
    if (auto* button = dynamic_cast<TButton*>(control); button && button->Default && button->Enabled)
      defaultButton = button;
  }
  // While a drop-down list is open, Enter belongs to the list and must not press the default
  // button too.
  if (enterPressed_ && !enterTaken_ && defaultButton && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup))
    Press(*defaultButton);
  enterPressed_ = false;

  ImGui::PopFont();
  ImGui::End();
  ImGui::Render();
  textActive_ = ImGui::GetIO().WantTextInput;

  int width = 0, height = 0;
  // The viewport is in drawable pixels, which can differ from the window's size on a high-density
  // display.
  SDL_GL_GetDrawableSize(window_, &width, &height);
  glViewport(0, 0, width, height);
  const ImVec4 face = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(face.x, face.y, face.z, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window_);
  if (framesDue_ > 0) --framesDue_;

  // The frame just drawn has seen these keys down, so the releases held back can now go to ImGui.
  // They ask for new frames, in which the keys are seen to come up.
  keysDownThisFrame_.clear();
  auto held = std::move(heldKeyUps_);
  heldKeyUps_.clear();
  for (const SDL_Event& e : held) ImGui_ImplSDL2_ProcessEvent(&e);
  if (!held.empty()) framesDue_ = 3;

  // Handlers run outside the frame: they may open message boxes, dialogs or the full-screen view.
  auto actions = std::move(pending_);
  // The list is emptied before any handler runs. If a handler leads to this window being drawn
  // again, that nested Draw does not run the same actions a second time.
  pending_.clear();
  for (auto& action : actions) forms::Application().Guard(action);
}

int FormWindow::LineCount(const std::string& cp1250, int width) const {
  // Measured before the first frame: without the built atlas every glyph is zero wide and nothing wraps.
  ImGui::SetCurrentContext(imgui_);
  if (ImFontAtlas* atlas = ImGui::GetIO().Fonts; !atlas->IsBuilt()) atlas->Build();
  // Wrapping is on and the regular font is used, so the count matches what DrawLabel draws for a
  // label with WordWrap.
  return static_cast<int>(
      CaptionLines(os::Cp1250ToUtf8(cp1250), regular_, true, static_cast<float>(width)).size());
}

void FormWindow::DrawControl(TControl& control, int index) {
  // The index keeps the widget ids apart, since all edits are named "##edit" and all buttons
  // "##button".
  ImGui::PushID(index);
  ImGui::SetCursorPos(ImVec2(static_cast<float>(control.Left), static_cast<float>(control.Top)));
  ImGui::BeginDisabled(!control.Enabled);
  const bool focusHere = focusTarget_ == index;
  if (auto* image = dynamic_cast<TImage*>(&control)) {
    DrawImage(*image);
  } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
    DrawLabel(*label);
  } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
    // This call acts on the next widget, so it must come before the edit is drawn. The other
    // controls get the focus by id after drawing, below.
    if (focusHere) ImGui::SetKeyboardFocusHere();
    DrawEdit(*edit);
  } else if (auto* button = dynamic_cast<TButton*>(&control)) {
    DrawButton(*button);
  } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
    DrawComboBox(*combo);
  } else if (auto* speed = dynamic_cast<TSpeedButton*>(&control)) {
    DrawSpeedButton(*speed);
  }
  if (!dynamic_cast<TImage*>(&control) && !dynamic_cast<TLabel*>(&control)) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // This is the id of the last widget submitted, so nothing else may be submitted between the
    // drawing call and this line.
    const ImGuiID id = ImGui::GetItemID();
    // Edits asked for the focus above. The others receive it without being pressed, and the
    // highlight is switched on so that the user can see where it is.
    if (focusHere && !dynamic_cast<TEdit*>(&control)) {
      ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
      g.NavDisableHighlight = false;
    }
    if (id != 0 && (g.NavId == id || g.ActiveId == id)) focused_ = index;
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

const FormWindow::Picture& FormWindow::PictureOf(const std::string& file, unsigned revision) {
  auto found = pictures_.find(file);
  // An entry is kept even when loading gave no texture, so the file is not read again on every
  // frame. A new Revision makes it load afresh.
  if (found != pictures_.end() && found->second.Revision == revision) return found->second;
  Picture& picture = pictures_[file];
  // The old texture is deleted while its id is still known; the OpenGL context must be current, as
  // it is during Draw.
  if (picture.Texture) glDeleteTextures(1, &picture.Texture);
  picture = Picture{};
  picture.Revision = revision;
  // A picture that cannot be read shows as nothing; loading it was the form's job and reported there.
  const BmpTexture loaded = LoadBmpTexture(file, BmpTextureUse::FormImage);
  picture.Texture = loaded.Id;
  picture.Width = loaded.Width;
  picture.Height = loaded.Height;
  return picture;
}

void FormWindow::DrawImage(TImage& image) {
  if (image.PictureFile.empty()) return;
  const Picture& picture = PictureOf(image.PictureFile, image.Revision);
  if (!picture.Texture) return;
  // The picture is stretched to the control's size, whatever its own size is.
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture.Texture)),
               ImVec2(static_cast<float>(image.Width), static_cast<float>(image.Height)));
}

void FormWindow::DrawLabel(TLabel& label) {
  ImFont* font = regular_;
  const auto lines =
      CaptionLines(os::Cp1250ToUtf8(label.Caption), font, label.WordWrap, static_cast<float>(label.Width));
  // The text goes straight into the draw list and creates no ImGui item, so a label cannot take
  // clicks or the focus.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 colour = ImGui::GetColorU32(label.Enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
  float y = origin.y;
  for (const auto& line : lines) {
    float x = origin.x;
    // A line wider than the label sticks out equally on both sides: 120 pixels in a label of 100
    // start at (100 - 120) / 2 = -10.
    if (label.Centered) x += (label.Width - TextWidth(font, line)) / 2;
    draw->AddText(font, font->FontSize, ImVec2(x, y), colour, line.c_str(), line.c_str() + line.size());
    y += font->FontSize + 2;
  }
}

// One callback serves both events: the filter sees each character as it is entered, and the edit
// event sees the whole buffer after a change. A MaxLength of 0 means no limit.
int FormWindow::KeepMaxLength(ImGuiInputTextCallbackData* data) {
  const size_t most = static_cast<const TEdit*>(data->UserData)->MaxLength;
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) return KeepCodePageChars(data);
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit || most == 0) return 0;
  // Each character the widget holds in UTF-8 is one in the edit's code page.
  size_t characters = 0;
  for (int i = 0; i < data->BufTextLen; ++i) {
    // Continuation bytes, 10xxxxxx in binary, are not counted, so a cut falls between whole
    // characters. With MaxLength 2, "čaj" is C4 8D 61 6A: the third character starts at byte 3,
    // and "ča" remains.
    if ((static_cast<unsigned char>(data->Buf[i]) & 0xC0) == 0x80) continue;
    if (++characters > most) {
      data->DeleteChars(i, data->BufTextLen - i);
      break;
    }
  }
  return 0;
}

int FormWindow::KeepCodePageChars(ImGuiInputTextCallbackData* data) {
  const unsigned c = data->EventChar;
  if (c < 0x80) return 0;
  // Characters the Windows-1250 text cannot hold are typed as "_", as the edit will hold them.
  char utf8[4];
  int n = 0;
  // The character is encoded as UTF-8 by hand so that the converter can judge it. For example,
  // U+010D gives C4 8D: 0xC0 | 4, then 0x80 | 0x0D.
  if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  // A typed underscore is ASCII and has already returned, so "_" here means that the character has
  // no place in the code page. Returning 0 keeps the character, while another value would drop it.
  if (os::Utf8ToCp1250(std::string(utf8, n)) == "_") data->EventChar = '_';
  return 0;
}

void FormWindow::DrawEdit(TEdit& edit) {
  // The state is found by the control's address and made the first time the edit is drawn.
  EditState& state = edits_[&edit];
  // When Text differs from Seen, the program has changed it since the last frame, and the widget's
  // copy is made anew. Otherwise the user's own UTF-8 text is left alone.
  if (state.Seen != edit.Text || (state.Utf8.empty() && !edit.Text.empty())) {
    state.Utf8 = os::Cp1250ToUtf8(edit.Text);
    state.Seen = edit.Text;
  }
  ImGui::SetNextItemWidth(static_cast<float>(edit.Width));
  if (ImGui::InputText("##edit", &state.Utf8,
                       ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
                       &FormWindow::KeepMaxLength, &edit)) {
    edit.Text = os::Utf8ToCp1250(state.Utf8);
    // Seen follows the text just stored, so the next frame does not take the user's typing for a
    // change by the program.
    state.Seen = edit.Text;
  }
}

void FormWindow::DrawCaption(const std::string& cp1250, ImFont* font, bool wrap, float offset) {
  // The rectangle is that of the last item, so this must be called right after the button is
  // submitted.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const float width = max.x - min.x, height = max.y - min.y;
  // Four pixels are left free on each side of the caption.
  const auto lines = CaptionLines(os::Cp1250ToUtf8(cp1250), font, wrap, width - 8);
  const float lineHeight = font->FontSize + 2;
  // With a 13-pixel font the lines are 15 apart, so one line in a button 25 high starts (25 - 15)
  // / 2 + 1 = 6 pixels below its top.
  float y = min.y + (height - lineHeight * lines.size()) / 2 + 1 + offset;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  for (const auto& line : lines) {
    const float x = min.x + (width - TextWidth(font, line)) / 2 + offset;
    draw->AddText(font, font->FontSize, ImVec2(x, y), colour, line.c_str(), line.c_str() + line.size());
    y += lineHeight;
  }
}

void FormWindow::Press(TButton& button) {
  // The form's result is set before the handler runs; the handler may set it back.
  if (button.ModalResult != TModalResult::mrNone) form_.ModalResult = button.ModalResult;
  // The handler is queued for the end of Draw and refers to the button itself, so the button must
  // still exist then.
  if (button.OnClick) pending_.push_back([&button] { button.OnClick(&button); });
}

void FormWindow::DrawButton(TButton& button) {
  const ImVec2 size(static_cast<float>(button.Width), static_cast<float>(button.Height));
  if (button.Default) ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyleColorVec4(ImGuiCol_NavHighlight));
  // The ImGui button carries no text of its own; DrawCaption puts the caption on top, where it can
  // wrap or be bold.
  const bool clicked = ImGui::Button("##button", size);
  if (button.Default) ImGui::PopStyleColor();
  // The caption shifts by a pixel while the button is held, and goes back if the pointer is
  // dragged off it.
  const bool held = ImGui::IsItemActive() && ImGui::IsItemHovered();
  DrawCaption(button.Caption, button.Bold ? bold_ : regular_, button.WordWrap, held ? 1.0f : 0.0f);
  if (clicked) {
    Press(button);
  } else if (enterPressed_ && !enterTaken_ && ImGui::IsItemFocused()) {
    // Enter presses the button that has the keyboard focus, else the form's default button.
    enterTaken_ = true;
    Press(button);
  }
}

void FormWindow::DrawComboBox(TComboBox& combo) {
  const int count = static_cast<int>(combo.Items.size());
  // An ItemIndex outside the list, such as -1, shows an empty box.
  const bool selected = combo.ItemIndex >= 0 && combo.ItemIndex < count;
  const std::string preview = selected ? os::Cp1250ToUtf8(combo.Items[combo.ItemIndex]) : "";
  ImGui::SetNextItemWidth(static_cast<float>(combo.Width));
  if (ImGui::BeginCombo("##combo", preview.c_str(), ImGuiComboFlags_HeightLarge)) {
    for (int i = 0; i < count; ++i) {
      ImGui::PushID(i);
      // This is taken before the item is drawn: a click changes ItemIndex, and the colour pushed
      // for the old choice must still be popped.
      const bool current = i == combo.ItemIndex;
      // White text stands out against the blue behind the chosen item.
      if (current) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
      if (ImGui::Selectable(os::Cp1250ToUtf8(combo.Items[i]).c_str(), current)) combo.ItemIndex = i;
      if (current) {
        ImGui::PopStyleColor();
        ImGui::SetItemDefaultFocus();
      }
      ImGui::PopID();
    }
    // EndCombo may be called only when BeginCombo returned true.
    ImGui::EndCombo();
  }
}

void FormWindow::DrawSpeedButton(TSpeedButton& button) {
  const ImVec2 size(static_cast<float>(button.Width), static_cast<float>(button.Height));
  const bool down = button.Down;
  if (down) {
    // A button that stays down looks pressed in.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.80f, 0.80f, 0.80f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.78f, 0.84f, 0.90f, 1));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.35f, 0.35f, 0.35f, 1));
  }
  const bool clicked = ImGui::Button("##speed", size);
  // The count must match the three colours pushed above.
  if (down) ImGui::PopStyleColor(3);
  const ImVec2 min = ImGui::GetItemRectMin();
  if (down) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(ImVec2(min.x + 1, min.y + 1), ImVec2(min.x + size.x - 1, min.y + 1),
                  IM_COL32(90, 90, 90, 255));
    draw->AddLine(ImVec2(min.x + 1, min.y + 1), ImVec2(min.x + 1, min.y + size.y - 1),
                  IM_COL32(90, 90, 90, 255));
  }
  if (!button.GlyphFile.empty()) {
    // The revision passed is constant, so later frames reuse the loaded glyph.
    const Picture& glyph = PictureOf(button.GlyphFile, 0);
    if (glyph.Texture) {
      const float offset = down ? 1.0f : 0.0f;
      // The glyph is centred and not scaled: 16 pixels in a button 24 wide start 4 from the left,
      // or 5 when the button is down.
      const ImVec2 at(min.x + (size.x - glyph.Width) / 2 + offset,
                      min.y + (size.y - glyph.Height) / 2 + offset);
      ImGui::GetWindowDrawList()->AddImage(
          reinterpret_cast<ImTextureID>(static_cast<intptr_t>(glyph.Texture)), at,
          ImVec2(at.x + glyph.Width, at.y + glyph.Height));
    }
  }
  // The click comes after all drawing, so a change it makes to Down shows from the next frame.
  if (clicked) button.Click();
}
