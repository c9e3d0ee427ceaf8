#pragma once
// How loud a sound is and how high it peaks, measured the way a broadcast meter does (ITU-R BS.1770 through
// libebur128), and how alike two sounds are. The build's mastering (assetgen), the check of the generated
// files and the sound test's reading of a recording all measure with these, so they cannot disagree.
#include <cstdint>
#include <string>
#include <vector>

namespace loudness {

// The highest momentary loudness (BS.1770 K-weighted, 400 ms windows every 10 ms) of a mono sound, in LUFS.
// A sound shorter than a window counts as if followed by silence, which is how short the ear hears it.
// -inf for silence.
double LoudestMomentary(const std::vector<double>& mono, int rate);
// The same over a part of a sound (samples from .. to).
double LoudestMomentary(const std::vector<double>& mono, int rate, size_t from, size_t to);

// The true peak (4x oversampled, libebur128) of a mono sound at its own rate, linear full scale.
double TruePeakAt(const std::vector<double>& mono, int rate);
// A mono sound resampled as SDL converts the game's mix for a sound card (SDL_AudioStream), unclamped.
std::vector<double> Resampled(const std::vector<double>& mono, int from, int to);
// The true peak a sound card can meet: the highest of the true peaks at the sound's own rate and after
// resampling to 44100 and to 48000 Hz. Linear full scale.
double TruePeakOnCards(const std::vector<double>& mono, int rate);

// The highest normalised cross-correlation of two sounds over every shift of one against the other, 0..1:
// 1 for the same sound however shifted.
double Correlation(const std::vector<double>& a, const std::vector<double>& b);

// The share of a sound's energy between two frequencies (Hz), 0..1.
double BandShare(const std::vector<double>& mono, int rate, double low, double high);

double Decibels(double linear);

// A 16-bit PCM WAV file as mono samples in -1..1 (stereo mixed down) and its rate. Throws
// std::runtime_error naming the file when it cannot be read or is not 16-bit PCM.
struct TWave {
  std::vector<double> Samples;
  int Rate = 0;
};
TWave ReadWav(const std::string& path);

}  // namespace loudness
