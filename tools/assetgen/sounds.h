#pragma once
// The game's sound effects, synthesised: every file of the effect table (src/sound/sound_effects.h) as a
// 16-bit mono WAV at 22050 Hz under <data>/sounds. Each variant is mastered to its class's loudness as heard
// through the loudest cue the rules give it, with a true-peak limiter under SoundTruePeak on a sound card.
// Seeded and free of the clock, so a rebuild writes the same bytes.
#include <string>
#include <vector>

#include "sound/sound_effects.h"

inline constexpr int SoundRate = 22050;
inline constexpr double SoundTruePeak = sound::TruePeakCeiling;  // dBTP

// One effect variant as samples in -1..1, before mastering; variant from 1.
std::vector<double> SynthesiseEffect(const std::string& name, int variant);
// Fades a one-shot's ends, brings it to `loudness` (LUFS, the loudest 400 ms) and limits its true peak on
// 44.1 and 48 kHz cards to SoundTruePeak; a loop is only scaled. Gives the loudness reached.
double MasterSound(std::vector<double>& samples, double loudness, bool loop);
// The loudness a file of the effect is mastered to: its class's as heard, less the loudest cue's volume.
double FileLoudness(sound::TEffect effect);
// Writes every variant of every effect.
void WriteSounds(const std::string& dataFolder);
