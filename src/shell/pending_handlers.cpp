// Temporary empty bodies for the main form's methods whose real definitions have not landed yet, so the core
// library and the tests link while the subsystems are being written.
// When you implement one of these in your own folder, delete its line here in the same commit.
// Keep one function per line so concurrent deletions do not collide. Remove this file when it is empty.
#include "shell/form1.h"

void TForm1::FormCreate(const std::vector<std::string>&) {}
void TForm1::Button1Click(TButton*) {}
void TForm1::FormDestroy() {}
void TForm1::SubmitScore(int32_t, const std::string&, const std::string&, bool) {}
void TForm1::Button2Click(TButton*) {}
void TForm1::GameComplete() {}
