#pragma once
// Handing an address to the user's web browser.
#include <string>

// Reduces a registered open command to the program's path: cut at the first "%", drop one leading double
// quote, cut at the next double quote, remove blanks from the end. A quoted path with options and "%1" gives
// the bare path; an unquoted command without "%" keeps its options.
std::string CleanRegisteredCommand(const std::string& command);

// The program that opens documents of the given type (the game asks for "HTML"): the first entry of $BROWSER,
// cleaned like a registered command, else xdg-open, which picks the desktop's browser. May be empty.
std::string FindBrowser(const std::string& extension);

// Starts the browser with the address as its one argument (no shell) and does not wait. Nothing happens, and
// nothing is reported, when there is no browser or it cannot be started.
void OpenInBrowser(const std::string& address);
