#pragma once
// The application object: the title, the message box, modal dialogs and the default error report. The
// window layer installs a host; without one (headless tests) messages are recorded and modal dialogs return
// the result a test scripted.
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/controls.h"

class TApplicationHost {
 public:
  virtual ~TApplicationHost() = default;
  virtual void ShowMessage(const std::string& cp1250Text) = 0;
  // Runs a modal loop until the form's ModalResult is set; returns it.
  virtual TModalResult ShowModal(TForm& form) = 0;
  // The default error report: a message box; the message loop goes on.
  virtual void ShowException(const std::string& message) = 0;
};

class TApplication {
 public:
  std::string Title;
  TApplicationHost* Host = nullptr;
  // Headless record of what was shown, for tests.
  std::vector<std::string> Messages;
  std::function<TModalResult(TForm&)> ScriptedModal;

  void ShowMessage(const std::string& cp1250Text);
  TModalResult ShowModal(TForm& form);
  void ShowException(const std::string& message);
  // Runs an event handler the way the message loop does: an exception ends the handler and goes to the
  // default error report.
  void Guard(const std::function<void()>& handler);
};

namespace forms {

TApplication& Application();
void ShowMessage(const std::string& cp1250Text);

}  // namespace forms
