// The sound board: events in, cues out, with the memory the rules need between steps.
#include "sound/sound_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/material_spec.h"
#include "platform/os/errors.h"

namespace sound {

namespace {
constexpr double FirstThunder = 1.5;  // seconds after the menu appears
}  // namespace

void TSoundBoard::SetOutput(TSoundOutput* output) {
  output_ = output;
  ApplyVolume();
}

void TSoundBoard::LoadSettings(const std::string& path) {
  settingsPath_ = path;
  settings_ = ReadSettings(path);
  ApplyVolume();
}

void TSoundBoard::ToggleMute() {
  settings_.Muted = !settings_.Muted;
  stepsSinceToggle_ = 0;
  ApplyVolume();
  if (settingsPath_.empty()) return;
  try {
    WriteSettings(settingsPath_, settings_);
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "Drumtopple: %s\n", e.what());  // the choice holds for this session
  }
}

const char* TSoundBoard::MuteNote() const {
  return MuteNoteKey(settings_.Muted, stepsSinceToggle_);
}

void TSoundBoard::ApplyVolume() {
  if (output_) output_->SetVolume(settings_.Muted ? 0.0f : settings_.Volume / 100.0f);
}

void TSoundBoard::Play(const TCue& cue) {
  if (output_ == nullptr || settings_.Muted) return;
  const TEffectSpec& spec = Spec(cue.Effect);
  int& next = nextVariant_[static_cast<int>(cue.Effect)];
  const int variant = next % spec.Variants;
  next = (next + 1) % spec.Variants;
  TCue played = cue;
  if (spec.Simulation) played.Pitch *= SimulationPitch(slowDivisor_);
  output_->Play(played, variant);
}

void TSoundBoard::Hear(TEvent event, int material, double amount) {
  if (const std::optional<TCue> cue = CueFor(event, material, amount)) Play(*cue);
}

void TSoundBoard::BarrelStepped(size_t index, const TBarrelHeard& heard, double gravityStep) {
  stepped_ = true;
  if (barrels_.size() <= index) barrels_.resize(index + 1);
  Barrel& b = barrels_[index];
  const double speed = std::hypot(heard.Vx, heard.Vy);
  // The first step of a run carries the level's push: only later changes are knocks, and a barrel rattling
  // against something knocks at most once in KnockGapSteps.
  if (b.Seen && heard.Intact && !heard.Arrived && step_ - b.LastKnockStep >= KnockGapSteps) {
    const std::optional<TCue> knock =
        CueFor(TEvent::BarrelKnock, 0, ImpactSpeed(b.Vx, b.Vy, heard.Vx, heard.Vy, gravityStep));
    if (knock) {
      b.LastKnockStep = step_;
      Play(*knock);
    }
  }
  b.Seen = true;
  b.Vx = heard.Vx;
  b.Vy = heard.Vy;
  b.Fate.Arrived = heard.Arrived;
  b.Fate.Broken = !heard.Intact;
  b.Fate.StillSteps = speed < StillSpeed ? b.Fate.StillSteps + 1 : 0;
  if (!heard.Arrived && speed >= fastestBarrel_) {
    fastestBarrel_ = speed;
    fastestSpin_ = heard.Spin;
  }
}

void TSoundBoard::PieceBroke(int material) {
  stepped_ = true;
  if (editor::IsBeamTag(material)) brokenThisStep_[material] += 1;
}

void TSoundBoard::LoadMeasured(double highestRatio) {
  stepped_ = true;
  highestLoad_ = std::max(highestLoad_, highestRatio);
}

void TSoundBoard::JudgeStep() {
  step_ += 1;
  // Breaks: one crack for a few pieces, one crash for many, and a crash swallows what follows it.
  const int broken = brokenThisStep_[0] + brokenThisStep_[1] + brokenThisStep_[2];
  if (broken > 0) {
    std::erase_if(breakSteps_, [this](int s) { return step_ - s >= BreakMomentSteps; });
    breakSteps_.insert(breakSteps_.end(), broken, step_);
    if (step_ - lastCollapseStep_ >= CollapseQuietSteps) {
      const int material = static_cast<int>(std::max_element(brokenThisStep_.begin(), brokenThisStep_.end()) -
                                            brokenThisStep_.begin());
      const int together = static_cast<int>(breakSteps_.size());
      if (together >= CollapseFromPieces) lastCollapseStep_ = step_;
      Hear(TEvent::PieceBroke, material, together);
    }
  }
  brokenThisStep_ = {};

  // Creaks, the more often the nearer the structure is to its limit, while the load grows; a structure that
  // has settled under its load is quiet again unless it stands near its limit. A lost run has told its story:
  // what still breaks is heard, the strain no more.
  creakLoad_ = std::min(creakLoad_, highestLoad_);
  if (!lostHeard_ && highestLoad_ >= CreakFromLoad && step_ - lastCreakStep_ >= CreakGapSteps(highestLoad_) &&
      (highestLoad_ >= creakLoad_ + CreakRise || highestLoad_ >= CreakAlways)) {
    lastCreakStep_ = step_;
    creakLoad_ = highestLoad_;
    Hear(TEvent::Creak, 0, highestLoad_);
  }
  highestLoad_ = 0;

  // The roll follows the fastest barrel still on its way.
  TLoop loop = RollLoop(fastestBarrel_, fastestSpin_);
  fastestBarrel_ = fastestSpin_ = 0;
  if (settings_.Muted) loop.Volume = 0;
  loop.Pitch *= SimulationPitch(slowDivisor_);
  if (output_ && (loop.Volume > 0 || rolling_)) output_->SetRoll(loop);
  rolling_ = loop.Volume > 0;

  std::vector<TBarrelFate> fates;
  for (const Barrel& b : barrels_) fates.push_back(b.Fate);
  if (!lostHeard_ && RunLost(fates)) {
    lostHeard_ = true;
    Hear(TEvent::RunLost);
  }
}

void TSoundBoard::RunStarted() {
  if (inRun_) RunEnded();
  inRun_ = true;
  step_ = 0;
  stepped_ = false;
  brokenThisStep_ = {};
  breakSteps_.clear();
  lastCollapseStep_ = lastCreakStep_ = -1000;
  highestLoad_ = fastestBarrel_ = fastestSpin_ = 0;
  creakLoad_ = 0;
  barrels_.clear();
  lostHeard_ = false;
}

void TSoundBoard::RunEnded() {
  if (!inRun_) return;
  inRun_ = false;
  paused_ = false;
  rolling_ = false;
  stepped_ = false;
  if (output_) {
    output_->SetRoll(TLoop{0, 1});
    output_->StopSimulation();
  }
}

void TSoundBoard::LevelFrame(bool paused, int slowDivisor) {
  if (inMenu_ && output_) output_->StopMenu();  // the menu's thunder does not ring on into a level
  inMenu_ = false;
  if (stepsSinceToggle_ >= 0 && stepsSinceToggle_ < MuteNoteSteps) stepsSinceToggle_ += 1;
  slowDivisor_ = std::max(1, slowDivisor);
  if (inRun_ && stepped_) JudgeStep();
  stepped_ = false;
  const bool pause = inRun_ && paused;
  if (pause != paused_) {
    paused_ = pause;
    if (output_) {
      output_->PauseSimulation(pause);
      if (pause) output_->SetRoll(TLoop{0, 1});
    }
    rolling_ = false;
  }
}

void TSoundBoard::MenuFrame(double menuTime) {
  if (!inMenu_) {
    // Back from a level: nothing of its run may go on under the menu.
    RunEnded();
    inMenu_ = true;
    nextThunder_ = menuTime + FirstThunder;
  }
  if (menuTime >= nextThunder_) {
    Hear(TEvent::Thunder, 0, ThunderStrength(thunderCount_));
    nextThunder_ = menuTime + ThunderGap(thunderCount_);
    thunderCount_ += 1;
  }
}

}  // namespace sound
