#pragma once
// The game's sound effects, synthesised: every file of the effect table (src/sound/sound_effects.h) as a
// 16-bit mono WAV at 22050 Hz under <data>/sounds, each variant mastered to the same loudness. Seeded and
// free of the clock, so a rebuild writes the same bytes.
#include <string>
#include <vector>

inline constexpr int SoundRate = 22050;
// The loudness every effect is mastered to: the RMS of its loudest 300 ms, in full scale.
inline constexpr double SoundLoudness = 0.1;  // -20 dBFS

// One effect variant as samples in -1..1, before mastering; variant from 1.
std::vector<double> SynthesiseEffect(const std::string& name, int variant);
// Scales to SoundLoudness and rounds peaks off softly below full scale; fades the ends.
void MasterSound(std::vector<double>& samples);
// The RMS of the loudest 300 ms (all of a shorter sound).
double LoudestRms(const std::vector<double>& samples);
// Writes every variant of every effect.
void WriteSounds(const std::string& dataFolder);
