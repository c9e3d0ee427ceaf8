// Program entry: the application title, the main form with its start-up (the command line: /FPS, --design
// FILE), the sound, the high-score dialog, dropped design files, and the message loop until the main form
// closes.
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/forms/application.h"
#include "platform/os/game_paths.h"
#include "platform/os/memory.h"
#include "platform/window/app_loop.h"
#include "score/form2.h"
#include "shell/form1.h"
#include "sound/sound_board.h"

namespace {

// The game's sound board speaks to SDL2_mixer through this: the effect table's rows are the player's samples.
class MixerSoundOutput : public sound::TSoundOutput {
 public:
  explicit MixerSoundOutput(AudioPlayer& player) : player_(player) {}
  void Play(const sound::TCue& cue, int variant) override {
    player_.Play(AudioRequest{static_cast<int>(cue.Effect), variant, cue.Volume, cue.Pitch});
  }
  void SetRoll(const sound::TLoop& loop) override { player_.SetLoop(loop.Volume, loop.Pitch); }
  void PauseSimulation(bool paused) override { player_.PauseSimulation(paused); }
  void StopSimulation() override { player_.StopSimulation(); }
  void StopMenu() override { player_.StopMenu(); }
  void SetVolume(float volume) override { player_.SetMasterVolume(volume); }

 private:
  AudioPlayer& player_;
};

// Opens the device with every effect of the table. Without one the game plays on in silence: one line in the
// log says why.
void OpenSound(AudioPlayer& player) {
  std::vector<AudioSample> samples;
  for (const sound::TEffectSpec& spec : sound::EffectTable)
    samples.push_back(
        AudioSample{spec.Name, spec.Variants, spec.Priority, spec.MaxVoices, spec.Simulation, spec.Menu});
  if (!player.Open(os::GamePath("data\\sounds"), samples, static_cast<int>(sound::TEffect::Roll)))
    std::fprintf(stderr, "Drumtopple: playing without sound: %s\n", player.Error().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  os::ReturnLargeBlocksToSystem();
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
    // A .solution file dropped on the window: someone's design to watch in its level.
    loop.OnFileDropped([&form](const std::string& path) { form->WatchDesign(path); });
    // A failure here (a missing font or logo) is reported and ends start-up; the launcher still opens.
    forms::Application().Guard([&] { form->FormCreate(args); });
    // After start-up entered the working folder: the player's sound settings live there.
    AudioPlayer audio;
    OpenSound(audio);
    MixerSoundOutput soundOutput(audio);
    form->Sound.LoadSettings(sound::SettingsFile);
    form->Sound.SetOutput(&soundOutput);
    auto dialog = std::make_unique<TForm2>(form->ScoreDialogHost());
    form->Form2 = dialog.get();
    form->Show();
    loop.Run();
    form->Sound.SetOutput(nullptr);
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
