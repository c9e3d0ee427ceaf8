#pragma once
// The program's message loop and the application's host. Events go to the window they belong to (launcher,
// dialog or full-screen view; timer ticks always to the view); the view draws a frame every pass while it is
// open; the launcher is drawn while it is shown and the view is not; the loop waits for input when idle. A
// modal dialog runs the same loop nested, with the other windows' input held off.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/application.h"
#include "platform/window/window_binding.h"

class ViewerWindow;
class LauncherWindow;
class DialogWindow;

class AppLoop final : public TApplicationHost {
 public:
  // Installs itself as the application's host and the full-screen view as the viewer's host.
  explicit AppLoop(const WindowBinding& game);
  ~AppLoop() override;
  AppLoop(const AppLoop&) = delete;
  AppLoop& operator=(const AppLoop&) = delete;

  // Opens the launcher and runs until the main form closes.
  void Run();
  // A file dropped on one of the game's windows goes here (its path), unless a modal dialog is up. What it
  // raises goes to the default error report.
  void OnFileDropped(std::function<void(const std::string& path)> handler) {
    fileDropped_ = std::move(handler);
  }

  void ShowMessage(const std::string& cp1250Text) override;
  TModalResult ShowModal(TForm& form) override;
  void ShowException(const std::string& message) override;

 private:
  void Iterate();
  void Dispatch(const SDL_Event& e);
  bool FrameDue() const;
  // The window a message box belongs over: the view while it is open, else the innermost dialog, else the
  // launcher.
  SDL_Window* MessageParent() const;
  // The window that takes the keyboard when a modal dialog closes: the next dialog out, else the view while
  // it is open, else the launcher while it is shown.
  SDL_Window* FocusAfterModal() const;
  static void GiveFocus(SDL_Window* window);
  // Runs the form in its dialog window until its ModalResult is set.
  TModalResult RunModal(TForm& form, DialogWindow& window);
  // The game's own message box, modal; the text goes to the terminal as well.
  void RunMessageBox(const std::string& cp1250Text);

  TForm& form_;  // the main form
  std::unique_ptr<ViewerWindow> viewer_;
  std::unique_ptr<LauncherWindow> launcher_;
  std::vector<DialogWindow*> dialogs_;  // open modal dialogs, innermost last
  bool inViewerFrame_ = false;
  bool launcherShown_ = false;  // the launcher's window was shown at the last pass
  // Message boxes open: the view stands still under them, as under any modal message.
  int messageBoxes_ = 0;
  std::function<void(const std::string&)> fileDropped_;
};
