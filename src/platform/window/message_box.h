#pragma once
// Message boxes of the game: the platform's ShowMessage and the default error report.
#include <SDL.h>

#include <string>

// A box with an OK button, over `parent` when given (so it stays in front of a full-screen view). The text is
// Windows-1250, like every text of the game.
void ShowMessageBox(SDL_Window* parent, const std::string& title, const std::string& cp1250Text);

// The error report. Error texts are UTF-8 (file names, system messages) unless they carry Windows-1250 bytes
// from a game text; both are shown right.
void ShowErrorBox(SDL_Window* parent, const std::string& title, const std::string& message);
