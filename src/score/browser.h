#pragma once
// Handing an address to the user's web browser.
#include <string>
#include <vector>

namespace score {

// Reduces a registered open command to the program's path: cut at the first "%", drop one leading double
// quote, cut at the next double quote, remove blanks from the end. A quoted path with options and "%1" gives
// the bare path; an unquoted command without "%" keeps its options.
std::string CleanRegisteredCommand(const std::string& command);

// The program that opens documents of the given type (the game asks for "HTML"): the first entry of $BROWSER,
// cleaned like a registered command, else xdg-open, which picks the desktop's browser. May be empty.
std::string FindBrowser(const std::string& extension);

// The commands tried in turn to open an address, as the desktop convention has it: each entry of the
// colon-separated $BROWSER split into words on blanks (no shell ever sees it), every "%s" in a word replaced
// by the address and "%%" by "%", or the address appended as the last word when no word holds "%s"; then
// xdg-open with the address.
std::vector<std::vector<std::string>> BrowserCommands(const std::string& address);

// Starts the first of BrowserCommands that can be started and does not wait; the address is always one
// argument of its own. Nothing happens, and nothing is reported, when none can be started.
void OpenInBrowser(const std::string& address);

}  // namespace score
