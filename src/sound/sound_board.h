#pragma once
// The game's side of sound: the editor, the run and the menu tell the board what happened; the board applies
// the rules (sound_rules.h), keeps what they need between steps (the last break, each barrel's last
// velocity, the next thunder) and hands cues to the output. Without an output it only keeps its state, so
// every game-play test runs it silently.
#include <array>
#include <string>
#include <vector>

#include "sound/sound_output.h"
#include "sound/sound_rules.h"
#include "sound/sound_settings.h"

namespace sound {

// What the run knows of one barrel after a physics step.
struct TBarrelHeard {
  double Vx = 0, Vy = 0;  // velocity in the plane of play, units/s
  bool Intact = true;
  bool Arrived = false;
  double Spin = 0;  // turning about its axis, radians/s
};

class TSoundBoard {
 public:
  // The output, or nullptr for none; it gets the volume at once.
  void SetOutput(TSoundOutput* output);
  // Reads the player's settings from `path` (kept there again at every change; empty: never written).
  void LoadSettings(const std::string& path);
  const TSoundSettings& Settings() const { return settings_; }
  // M: muted or not, written to the settings file. A file that cannot be written is named in the log.
  void ToggleMute();
  // The panel's note about the mute state (MuteNoteKey), or nullptr.
  const char* MuteNote() const;

  // Something the player did or saw: played at once (a run's sounds at the run's pitch).
  void Hear(TEvent event, int material = 0, double amount = 0);

  // A run starts (before its first step), and ends: reset, won, or left for the menu.
  void RunStarted();
  void RunEnded();
  // Facts of one physics step, gathered until LevelFrame: each barrel, each broken piece, the highest load.
  void BarrelStepped(size_t index, const TBarrelHeard& barrel, double gravityStep);
  void PieceBroke(int material);
  void LoadMeasured(double highestRatio);
  // The end of a level step call (every call, stepped or not): judges the step's facts, and follows the
  // run's pause and slow motion.
  void LevelFrame(bool paused, int slowDivisor);
  // A step of the menu scene at its own time (seconds while the menu was shown): the thunder.
  void MenuFrame(double menuTime);

 private:
  void Play(const TCue& cue);
  void ApplyVolume();
  void JudgeStep();

  TSoundOutput* output_ = nullptr;
  TSoundSettings settings_;
  std::string settingsPath_;
  int stepsSinceToggle_ = -1;
  std::array<int, EffectCount> nextVariant_{};

  // The run.
  bool inRun_ = false;
  bool paused_ = false;
  int slowDivisor_ = 1;
  bool stepped_ = false;  // facts arrived since the last LevelFrame
  int step_ = 0;          // physics steps of the run
  std::array<int, 3> brokenThisStep_{};
  std::vector<int> breakSteps_;  // the steps of recent breaks, one entry per piece
  int lastCollapseStep_ = -1000;
  double highestLoad_ = 0;
  int lastCreakStep_ = -1000;
  double creakLoad_ = 0;  // the load at the last creak, or the lowest since
  struct Barrel {
    bool Seen = false;
    double Vx = 0, Vy = 0;
    int LastKnockStep = -1000;
    TBarrelFate Fate;
  };
  std::vector<Barrel> barrels_;
  double fastestBarrel_ = 0, fastestSpin_ = 0;
  bool lostHeard_ = false;
  bool rolling_ = false;

  // The menu.
  bool inMenu_ = false;
  double nextThunder_ = 0;
  int thunderCount_ = 0;
};

}  // namespace sound
