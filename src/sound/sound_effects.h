#pragma once
// The game's sound effects: the files assetgen makes (data/sounds/<name>_<n>.wav, n from 1) and how the
// player treats each one. One table, read by assetgen, the game's rules and the program entry that hands it
// to the audio backend.
#include <array>

namespace sound {

enum class TEffect {
  PlaceWood,
  PlaceIron,
  PlaceSteel,
  Delete,
  Refuse,
  Creak,
  BreakWood,
  BreakIron,
  BreakSteel,
  Collapse,
  Knock,
  Roll,  // the loop under a rolling barrel, never started as a one-shot
  Goal,
  Won,
  Lost,
  MenuMove,
  MenuChoose,
  Thunder,
};
inline constexpr int EffectCount = static_cast<int>(TEffect::Thunder) + 1;

struct TEffectSpec {
  const char* Name;  // file stem under data/sounds
  int Variants;      // files <Name>_1.wav .. <Name>_<Variants>.wav
  int Priority;      // who keeps a channel when all are taken: the higher
  int MaxVoices;     // copies of the effect sounding at once
  bool Simulation;   // tied to the run: paused with it, stopped at its reset
};

inline constexpr std::array<TEffectSpec, EffectCount> EffectTable{{
    {"place_wood", 3, 3, 2, false},
    {"place_iron", 3, 3, 2, false},
    {"place_steel", 3, 3, 2, false},
    {"delete", 2, 3, 2, false},
    {"refuse", 2, 3, 1, false},
    {"creak", 3, 2, 1, true},
    {"break_wood", 3, 5, 2, true},
    {"break_iron", 3, 5, 2, true},
    {"break_steel", 3, 5, 2, true},
    {"collapse", 2, 7, 1, true},
    {"knock", 3, 4, 2, true},
    {"roll", 1, 0, 1, true},
    {"goal", 2, 8, 2, false},
    {"won", 2, 9, 1, false},
    {"lost", 2, 8, 1, false},
    {"menu_move", 3, 3, 2, false},
    {"menu_choose", 2, 3, 1, false},
    {"thunder", 3, 6, 2, false},
}};

inline constexpr const TEffectSpec& Spec(TEffect effect) {
  return EffectTable[static_cast<int>(effect)];
}

}  // namespace sound
