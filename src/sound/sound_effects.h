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

// How loud an effect is heard, quietest first: the menu, building, the run's steady sounds (creak, roll), its
// events (knock, goal), breaks, and the big moments (collapse, won, lost, thunder). Each class is one step
// louder than the one before, measured as the loudest 400 ms (BS.1770, LUFS) of a file played at the
// loudest cue the rules give its effect and the player's VOLUME 100.
enum class TLoudness { Interface, Building, Steady, Event, Break, BigMoment };
inline constexpr double InterfaceLoudness = -33;  // LUFS
inline constexpr double LoudnessStep = 3;         // LU between neighbouring classes
inline constexpr double HeardLoudness(TLoudness c) {
  return InterfaceLoudness + LoudnessStep * static_cast<int>(c);
}
// No file, nor the mix, peaks above this on a card, after resampling to 44.1 or 48 kHz (dBTP).
inline constexpr double TruePeakCeiling = -1;

struct TEffectSpec {
  const char* Name;  // file stem under data/sounds
  int Variants;      // files <Name>_1.wav .. <Name>_<Variants>.wav
  int Priority;      // who keeps a channel when all are taken: the higher
  int MaxVoices;     // copies of the effect sounding at once
  bool Simulation;   // tied to the run: faded out at its pause and reset
  bool Menu;         // the menu's: faded out when a level starts
  TLoudness Loudness;
};

inline constexpr std::array<TEffectSpec, EffectCount> EffectTable{{
    {"place_wood", 3, 3, 2, false, false, TLoudness::Building},
    {"place_iron", 3, 3, 2, false, false, TLoudness::Building},
    {"place_steel", 3, 3, 2, false, false, TLoudness::Building},
    {"delete", 2, 3, 2, false, false, TLoudness::Building},
    {"refuse", 2, 3, 1, false, false, TLoudness::Building},
    {"creak", 3, 2, 2, true, false, TLoudness::Steady},
    {"break_wood", 3, 5, 2, true, false, TLoudness::Break},
    {"break_iron", 3, 5, 2, true, false, TLoudness::Break},
    {"break_steel", 3, 5, 2, true, false, TLoudness::Break},
    {"collapse", 2, 7, 1, true, false, TLoudness::BigMoment},
    {"knock", 3, 4, 2, true, false, TLoudness::Event},
    {"roll", 1, 0, 1, true, false, TLoudness::Steady},
    {"goal", 2, 8, 2, false, false, TLoudness::Event},
    {"won", 2, 9, 1, false, false, TLoudness::BigMoment},
    {"lost", 2, 8, 1, false, false, TLoudness::BigMoment},
    {"menu_move", 3, 3, 2, false, true, TLoudness::Interface},
    {"menu_choose", 2, 3, 1, false, true, TLoudness::Interface},
    {"thunder", 3, 6, 2, false, true, TLoudness::BigMoment},
}};

inline constexpr const TEffectSpec& Spec(TEffect effect) {
  return EffectTable[static_cast<int>(effect)];
}

}  // namespace sound
