#pragma once
// What the game asks of whatever plays its sounds. The program entry connects an audio backend; with none
// (tests, no audio device) the game is simply silent.
#include "sound/sound_rules.h"

namespace sound {

class TSoundOutput {
 public:
  virtual ~TSoundOutput() = default;
  // Starts a one-shot: variant from 0 to the effect's Variants - 1.
  virtual void Play(const TCue& cue, int variant) = 0;
  // The rolling loop's loudness and pitch; volume 0 stops it.
  virtual void SetRoll(const TLoop& loop) = 0;
  // A pause of the run and its end: the run's one-shots (those whose effect is Simulation) fade out within
  // a few hundredths of a second, never cut; the roll is set to 0 apart. Nothing resumes after a pause.
  virtual void PauseSimulation(bool paused) = 0;
  // Ends the sounds of the run (its reset, or leaving the level), as quickly and as softly as a pause.
  virtual void StopSimulation() = 0;
  // Ends the menu's sounds (its thunder, its keys' clicks) with a short fade: a level has started.
  virtual void StopMenu() = 0;
  // The player's volume, 0..1; 0 while muted.
  virtual void SetVolume(float volume) = 0;
};

}  // namespace sound
