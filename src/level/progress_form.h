#pragma once
// The player's progress on the main form: the won level (the progress line and clearing all results are
// TForm1::ShowProgress and ResetProgress, in progress_form.cpp).
class TForm1;

namespace level {

// Every barrel has arrived: the result is saved and the next level unlocked, then the level-won dialog, or
// after the last level the end of the game.
void WinLevel(TForm1& form);

}  // namespace level
