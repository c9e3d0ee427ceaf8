// The event-to-sound rules.
#include "sound/sound_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/material_spec.h"
#include "platform/os/key_state.h"

namespace {

float Clamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// A fixed, well-spread sequence in [0, 1) for the n-th thunder.
double Spread(int n, unsigned salt) {
  // Unsigned arithmetic wraps, so any n is well defined. The salt gives gaps and strengths
  // separate sequences, so a long gap does not imply a strong clap.
  uint32_t x = static_cast<uint32_t>(n) * 2654435761u ^ salt;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  // The low 24 bits over 2^24: the result can be 0 but never reaches 1.
  return (x & 0xFFFFFF) / double(0x1000000);
}

}  // namespace

namespace sound {

std::optional<TCue> CueFor(TEvent event, int material, double amount) {
  switch (event) {
    case TEvent::BeamPlaced:
      if (material == WoodTag) return TCue{TEffect::PlaceWood, 0.8f, 1};
      if (material == IronTag) return TCue{TEffect::PlaceIron, 0.8f, 1};
      if (material == SteelTag) return TCue{TEffect::PlaceSteel, 0.8f, 1};
      return std::nullopt;
    case TEvent::BeamDeleted:
      return TCue{TEffect::Delete, 0.7f, 1};
    case TEvent::DragRefused:
      return TCue{TEffect::Refuse, 0.6f, 1};
    case TEvent::Creak: {
      // Written negated so that a NaN amount gives no cue either; Clamp01 would let it through
      // into the volume.
      if (!(amount >= CreakFromLoad)) return std::nullopt;
      // A load of 0.75 gives t = 0.5: volume 0.625, pitch 0.975. Loads above 1 sound like 1.
      const float t = Clamp01((amount - CreakFromLoad) / (1 - CreakFromLoad));
      return TCue{TEffect::Creak, 0.25f + 0.75f * t, 1.05f - 0.15f * t};
    }
    case TEvent::PieceBroke: {
      // The amount is a count here; left at its default 0 it still means one piece.
      const int pieces = std::max(1, static_cast<int>(amount));
      // Tested before the material, so a crash sounds alike for every tag. Four pieces give volume
      // 0.85, ten or more give 1.
      if (pieces >= CollapseFromPieces)
        return TCue{TEffect::Collapse, std::min(1.0f, 0.75f + 0.025f * pieces), 1};
      const float volume = 0.75f + 0.08f * (pieces - 1);
      if (material == WoodTag) return TCue{TEffect::BreakWood, volume, 1};
      if (material == IronTag) return TCue{TEffect::BreakIron, volume, 1};
      if (material == SteelTag) return TCue{TEffect::BreakSteel, volume, 1};
      return std::nullopt;
    }
    case TEvent::BarrelKnock: {
      if (!(amount >= KnockFromImpact)) return std::nullopt;
      // Full strength is reached at 3.0 units/s (0.6 + 2.4); harder knocks get no louder or
      // deeper.
      const float t = Clamp01((amount - KnockFromImpact) / 2.4);
      return TCue{TEffect::Knock, 0.2f + 0.8f * t, 1.1f - 0.25f * t};
    }
    case TEvent::BarrelInGoal:
      return TCue{TEffect::Goal, 0.9f, 1};
    case TEvent::LevelWon:
      return TCue{TEffect::Won, 1, 1};
    case TEvent::RunLost:
      return TCue{TEffect::Lost, 0.8f, 1};
    case TEvent::MenuMove:
      return TCue{TEffect::MenuMove, 0.5f, 1};
    case TEvent::MenuChoose:
      return TCue{TEffect::MenuChoose, 0.6f, 1};
    case TEvent::Thunder: {
      const float s = Clamp01(amount);
      return TCue{TEffect::Thunder, 0.5f + 0.5f * s, 1.15f - 0.3f * s};
    }
  }
  return std::nullopt;
}

// Loudness comes from speed alone and pitch from spin alone, so a barrel sliding without turning
// is still heard, at the lowest pitch. A speed of 1.6 gives volume 0.575.
TLoop RollLoop(double speed, double spin) {
  if (!(speed >= RollFromSpeed)) return TLoop{0, 1};
  const float t = Clamp01((speed - RollFromSpeed) / 3.0);
  // A NaN would pass through std::clamp into the pitch, so a spin that is not finite counts as
  // none.
  const double turns = std::isfinite(spin) ? std::abs(spin) / (2 * std::numbers::pi) : 0;
  const auto pitch = static_cast<float>(turns / RollTurnsAtPitch1);
  return TLoop{0.15f + 0.85f * t, std::clamp(pitch, RollLowestPitch, RollHighestPitch)};
}

// Asks the rules themselves instead of repeating their numbers, so a changed volume is followed
// here. Each dereference relies on arguments that do yield a cue: raising a threshold above the
// amount used here would leave an empty optional.
float LoudestVolume(TEffect effect) {
  // The event, material and amount at which each rule is loudest.
  switch (effect) {
    case TEffect::PlaceWood:
      return CueFor(TEvent::BeamPlaced, WoodTag)->Volume;
    case TEffect::PlaceIron:
      return CueFor(TEvent::BeamPlaced, IronTag)->Volume;
    case TEffect::PlaceSteel:
      return CueFor(TEvent::BeamPlaced, SteelTag)->Volume;
    case TEffect::Delete:
      return CueFor(TEvent::BeamDeleted)->Volume;
    case TEffect::Refuse:
      return CueFor(TEvent::DragRefused)->Volume;
    case TEffect::Creak:
      return CueFor(TEvent::Creak, 0, 1)->Volume;
    case TEffect::BreakWood:
      // Three pieces, volume 0.91, is the loudest single-material break; one more turns it into
      // Collapse.
      return CueFor(TEvent::PieceBroke, WoodTag, CollapseFromPieces - 1)->Volume;
    case TEffect::BreakIron:
      return CueFor(TEvent::PieceBroke, IronTag, CollapseFromPieces - 1)->Volume;
    case TEffect::BreakSteel:
      return CueFor(TEvent::PieceBroke, SteelTag, CollapseFromPieces - 1)->Volume;
    case TEffect::Collapse:
      return CueFor(TEvent::PieceBroke, WoodTag, 1000)->Volume;
    case TEffect::Knock:
      return CueFor(TEvent::BarrelKnock, 0, 1000)->Volume;
    case TEffect::Roll:
      return RollLoop(1000, 0).Volume;
    case TEffect::Goal:
      return CueFor(TEvent::BarrelInGoal)->Volume;
    case TEffect::Won:
      return CueFor(TEvent::LevelWon)->Volume;
    case TEffect::Lost:
      return CueFor(TEvent::RunLost)->Volume;
    case TEffect::MenuMove:
      return CueFor(TEvent::MenuMove)->Volume;
    case TEffect::MenuChoose:
      return CueFor(TEvent::MenuChoose)->Volume;
    case TEffect::Thunder:
      return CueFor(TEvent::Thunder, 0, 1)->Volume;
  }
  return 1;
}

// From 48 steps (1.2 s) at half load down to 12 steps (0.3 s) at full load and beyond.
int CreakGapSteps(double loadRatio) {
  const double t = Clamp01((loadRatio - CreakFromLoad) / (1 - CreakFromLoad));
  return static_cast<int>(std::lround((1.2 - 0.9 * t) / StepSeconds));
}

// The fourth root keeps the drop mild: divisor 2 gives about 0.84, divisor 4 about 0.71.
float SimulationPitch(int slowDivisor) {
  if (slowDivisor <= 1) return 1;
  return static_cast<float>(1 / std::sqrt(std::sqrt(static_cast<double>(slowDivisor))));
}

// gravityStep is signed and added to the old vertical velocity, so a barrel in free fall measures
// about 0.
double ImpactSpeed(double lastVx, double lastVy, double vx, double vy, double gravityStep) {
  const double dx = vx - lastVx;
  const double dy = vy - (lastVy + gravityStep);
  return std::sqrt(dx * dx + dy * dy);
}

double ThunderGap(int n) {
  return 6.0 + 7.0 * Spread(n, 0x7A3Bu);
}

double ThunderStrength(int n) {
  return 0.3 + 0.7 * Spread(n, 0x51EDu);
}

std::optional<TEvent> MenuKeyEvent(uint16_t key, int menuModeBefore, bool selectionMoved,
                                   bool pictureClosed) {
  constexpr int MainList = 1, Confirmation = 2;  // the menu modes where Enter runs or answers
  // Judged by the mode before the key, since Enter may itself change the mode. It comes first, so
  // in these modes Enter is a choice even if a picture closed too.
  if (key == vk::Return && (menuModeBefore == MainList || menuModeBefore == Confirmation))
    return TEvent::MenuChoose;
  if (pictureClosed) return TEvent::MenuMove;
  if ((key == vk::Up || key == vk::Down || key == vk::Escape) && selectionMoved) return TEvent::MenuMove;
  return std::nullopt;
}

const char* MuteNoteKey(bool muted, int stepsSinceToggle) {
  if (muted) return "SOUNDOFF";
  // The board starts the count at -1, so no note shows until the first toggle.
  if (stepsSinceToggle >= 0 && stepsSinceToggle < MuteNoteSteps) return "SOUNDON";
  return nullptr;
}

// One barrel neither home, broken nor still long enough (60 steps, 1.5 s) keeps the run open. An
// empty list is not a loss.
bool RunLost(const std::vector<TBarrelFate>& barrels) {
  bool allHome = true;
  for (const TBarrelFate& b : barrels) {
    if (b.Arrived) continue;
    allHome = false;
    if (!b.Broken && b.StillSteps < StillSteps) return false;
  }
  return !barrels.empty() && !allHome;
}

}  // namespace sound
