#include "platform/window/app_loop.h"

#include <cstdio>

#include "platform/forms/message_form.h"
#include "platform/os/code_page.h"
#include "platform/window/dialog_window.h"
#include "platform/window/launcher_window.h"
#include "platform/window/message_box.h"
#include "platform/window/viewer_window.h"

namespace {

double Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// The window an input or window event belongs to; 0 for events of no window.
Uint32 WindowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTEDITING:
      return e.edit.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    default:
      return 0;
  }
}

std::string Title() {
  return forms::Application().Title.empty() ? "Drumtopple" : forms::Application().Title;
}

}  // namespace

AppLoop::AppLoop(const WindowBinding& game)
    : form_(game.MainForm), viewer_(std::make_unique<ViewerWindow>(game)) {
  forms::Application().Host = this;
}

AppLoop::~AppLoop() {
  if (forms::Application().Host == this) forms::Application().Host = nullptr;
  launcher_.reset();
  viewer_.reset();
}

void AppLoop::Run() {
  launcher_ = std::make_unique<LauncherWindow>(form_);
  while (!form_.CloseRequested()) Iterate();
  // The view closes with the program: the display mode comes back before anything else goes.
  viewer_->SetActive(false);
}

bool AppLoop::FrameDue() const {
  if (launcher_ && launcher_->WantsFrame()) return true;
  for (const DialogWindow* dialog : dialogs_)
    if (dialog->WantsFrame()) return true;
  return false;
}

void AppLoop::Iterate() {
  SDL_Event e;
  if (!viewer_->IsOpen() || messageBoxes_ > 0) {
    // Idle: sleep until input arrives, but not past the next frame a window asked for.
    if (SDL_WaitEventTimeout(&e, FrameDue() ? 16 : 100)) Dispatch(e);
  }
  while (SDL_PollEvent(&e)) Dispatch(e);

  // A handler of the view may open a modal dialog from inside its frame; the nested loop must not draw the
  // view again until that frame is over.
  if (viewer_->IsOpen() && !inViewerFrame_ && messageBoxes_ == 0) {
    inViewerFrame_ = true;
    viewer_->Frame(Now());
    inViewerFrame_ = false;
  }
  if (launcher_) {
    // A launcher that comes into view takes the keyboard, as a window manager would give it.
    const bool shown = launcher_->SyncVisibility();
    if (shown && !launcherShown_ && dialogs_.empty() && !viewer_->IsOpen()) GiveFocus(launcher_->Window());
    launcherShown_ = shown;
    if (shown && !viewer_->IsOpen() && launcher_->WantsFrame()) launcher_->Draw();
  }
  for (size_t i = 0; i < dialogs_.size(); ++i)
    if (dialogs_[i]->SyncVisibility() && dialogs_[i]->WantsFrame()) dialogs_[i]->Draw();
}

void AppLoop::Dispatch(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    // The session ends or the player interrupts the program: close like the main form's close box.
    form_.Close();
    return;
  }
  if (e.type == SDL_DROPFILE) {
    const std::string path = e.drop.file != nullptr ? e.drop.file : "";
    SDL_free(e.drop.file);
    // A modal dialog holds off drops as it holds off input.
    if (!path.empty() && dialogs_.empty() && fileDropped_)
      forms::Application().Guard([&] { fileDropped_(path); });
    return;
  }
  if (e.type >= SDL_USEREVENT) {
    viewer_->HandleEvent(e);  // the frame-rate timer's ticks
    return;
  }
  const Uint32 id = WindowIdOf(e);
  if (id == 0) return;
  if (!dialogs_.empty()) {
    // A modal dialog holds off the input of every other window.
    DialogWindow* dialog = dialogs_.back();
    if (id == dialog->WindowID()) dialog->HandleEvent(e);
    return;
  }
  if (launcher_ && id == launcher_->WindowID()) {
    launcher_->HandleEvent(e);
    return;
  }
  if (viewer_->IsOpen() && id == viewer_->WindowID()) viewer_->HandleEvent(e);
}

TModalResult AppLoop::ShowModal(TForm& form) {
  DialogWindow window(form);
  return RunModal(form, window);
}

TModalResult AppLoop::RunModal(TForm& form, DialogWindow& window) {
  form.ModalResult = TModalResult::mrNone;
  form.Show();
  window.SyncVisibility();
  GiveFocus(window.Window());
  dialogs_.push_back(&window);
  struct Unwind {
    AppLoop& loop;
    TForm& form;
    ~Unwind() {
      loop.dialogs_.pop_back();
      form.Hide();
      loop.GiveFocus(loop.FocusAfterModal());
    }
  } unwind{*this, form};
  while (form.ModalResult == TModalResult::mrNone) {
    if (form_.CloseRequested()) {
      form.ModalResult = TModalResult::mrCancel;
      break;
    }
    Iterate();
  }
  return form.ModalResult;
}

// Raising is what a window manager listens to; without one nobody moves the keyboard, so the input focus is
// set as well. Keys would otherwise go nowhere once a focused dialog's window closes.
void AppLoop::GiveFocus(SDL_Window* window) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) return;
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
}

SDL_Window* AppLoop::FocusAfterModal() const {
  if (!dialogs_.empty()) return dialogs_.back()->Window();
  if (viewer_ && viewer_->IsOpen()) return SDL_GetWindowFromID(viewer_->WindowID());
  if (launcher_ && form_.Visible) return launcher_->Window();
  return nullptr;
}

SDL_Window* AppLoop::MessageParent() const {
  if (viewer_ && viewer_->IsOpen()) return SDL_GetWindowFromID(viewer_->WindowID());
  if (!dialogs_.empty()) return dialogs_.back()->Window();
  if (launcher_ && form_.Visible) return launcher_->Window();
  return nullptr;
}

void AppLoop::ShowMessage(const std::string& cp1250Text) {
  RunMessageBox(cp1250Text);
}

void AppLoop::ShowException(const std::string& message) {
  RunMessageBox(ErrorTextCp1250(message));
}

void AppLoop::RunMessageBox(const std::string& cp1250Text) {
  const std::string title = os::Utf8ToCp1250(Title());
  PrintMessage(title, cp1250Text);
  SDL_Window* parent = MessageParent();
  TMessageForm form(title, cp1250Text);
  std::unique_ptr<DialogWindow> window;
  try {
    // Above a full-screen view: a window manager keeps it on top and in front of the window it belongs to.
    window = std::make_unique<DialogWindow>(form, SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
  } catch (const std::exception& e) {
    // No window can open: the terminal has the text.
    std::fprintf(stderr, "Drumtopple: no message box (%s)\n", e.what());
    return;
  }
  form.FitLines(window->LineCount(cp1250Text, TMessageForm::TextWidth));
  SDL_SetWindowSize(window->Window(), form.ClientWidth, form.ClientHeight);
  SDL_SetWindowPosition(window->Window(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (parent) SDL_SetWindowModalFor(window->Window(), parent);
  window->OnEscape = [&form] { form.ModalResult = TModalResult::mrOk; };
  window->OnCloseBox = window->OnEscape;
  // The full-screen view hides the system pointer; the box needs it for its button.
  struct Open {
    int& boxes;
    int pointer = SDL_ShowCursor(SDL_QUERY);
    explicit Open(int& count) : boxes(count) {
      ++boxes;
      SDL_ShowCursor(SDL_ENABLE);
    }
    ~Open() {
      --boxes;
      SDL_ShowCursor(pointer);
    }
  } open{messageBoxes_};
  RunModal(form, *window);
}
