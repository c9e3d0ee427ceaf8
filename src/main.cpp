// Program entry: the application title, the main form with its start-up, the high-score dialog, and the
// message loop until the main form closes.
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/window/app_loop.h"
#include "score/form2.h"
#include "shell/form1.h"

int main(int argc, char** argv) {
  forms::Application().Title = "Drumtopple";
  // A full-screen view must stay when a message box or the launcher takes the focus for a moment.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "Drumtopple: cannot open the display: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto form = std::make_unique<TForm1>();
    AppLoop loop(WindowBinding{*form, form->GLFullScreenViewer1, form->AsyncTimer1, form->GLCadencer1,
                               form->GLCadencer2, form->GLScene1, form->GLScene2, form->GLGuiLayout1});
    // A failure here (a missing font or logo) is reported and ends start-up; the launcher still opens.
    forms::Application().Guard([&] { form->FormCreate(args); });
    auto dialog = std::make_unique<TForm2>(form->ScoreDialogHost());
    form->Form2 = dialog.get();
    form->Show();
    loop.Run();
    form->FormDestroy();
    form->Form2 = nullptr;
  } catch (const std::exception& e) {
    // No window could be opened at all: say why where the player can see it.
    std::fprintf(stderr, "Drumtopple: %s\n", e.what());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Drumtopple", e.what(), nullptr);
    status = 1;
  }
  SDL_Quit();
  return status;
}
