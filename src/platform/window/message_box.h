#pragma once
// Texts of the game's message boxes. The boxes themselves are forms the message loop shows modally (AppLoop).
#include <string>

// An error text as the box shows it: error texts are UTF-8 (file names, system messages) unless they carry
// Windows-1250 bytes from a game text; the box, like every control, takes Windows-1250.
std::string ErrorTextCp1250(const std::string& message);

// Every message also goes to the terminal, in UTF-8: it is all a player has when no window can open.
void PrintMessage(const std::string& title, const std::string& cp1250Text);
