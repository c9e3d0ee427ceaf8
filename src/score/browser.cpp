#include "score/browser.h"

#include <cstdlib>

#include "platform/os/process.h"

std::string CleanRegisteredCommand(const std::string& command) {
  std::string value = command;
  if (const auto percent = value.find('%'); percent != std::string::npos) value.erase(percent);
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (const auto quote = value.find('"'); quote != std::string::npos) value.erase(quote);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

std::string FindBrowser(
    const std::string& /*extension: web pages are opened by address, whatever the type*/) {
  if (const char* browser = std::getenv("BROWSER"); browser && *browser) {
    // $BROWSER may list several programs separated by colons; the first one is the user's choice.
    std::string first = browser;
    if (const auto colon = first.find(':'); colon != std::string::npos) first.erase(colon);
    return CleanRegisteredCommand(first);
  }
  return "xdg-open";
}

void OpenInBrowser(const std::string& address) {
  const std::string browser = FindBrowser("HTML");
  if (browser.empty()) return;
  StartProgram({browser, address});
}
