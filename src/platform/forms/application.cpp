/*
 * Routes messages, modal dialogs and error reports to the installed host, or to the message record
 * and the scripted answer when there is none.
 */
#include "platform/forms/application.h"

#include <exception>

namespace forms {

TApplication& Application() {
  static TApplication application;
  return application;
}

void ShowMessage(const std::string& cp1250Text) {
  Application().ShowMessage(cp1250Text);
}

}  // namespace forms

void TApplication::ShowMessage(const std::string& cp1250Text) {
  // Recorded with or without a host, unlike ShowException, which records only when there is none.
  Messages.push_back(cp1250Text);
  if (Host) Host->ShowMessage(cp1250Text);
}

// Without a window and without a scripted answer a dialog is closed at once, as if cancelled.
TModalResult TApplication::ShowModal(TForm& form) {
  // A result left from an earlier showing would otherwise look to the host's loop like an answer
  // already given.
  form.ModalResult = TModalResult::mrNone;
  TModalResult result = TModalResult::mrCancel;
  if (Host)
    result = Host->ShowModal(form);
  else if (ScriptedModal)
    result = ScriptedModal(form);
  form.ModalResult = result;
  return result;
}

void TApplication::ShowException(const std::string& message) {
  if (Host)
    Host->ShowException(message);
  else
    Messages.push_back("Error: " + message);
}

void TApplication::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e.what());
  }
}
