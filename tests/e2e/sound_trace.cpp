// sound_trace: reads what SDL's disk audio driver recorded (16-bit stereo at 22050 Hz, no header) and
// answers the sound test's questions:
//   sound_trace RAW peak FROM TO              the loudest sample between two times (seconds), 0..32768
//   sound_trace RAW rms FROM TO               the RMS there, in full scale
//   sound_trace RAW find FROM TO WAV...       where the best of the given effects (the game's WAV files)
//                                             starts in that span: "<seconds> <match 0..1>"
//   sound_trace RAW truepeak FROM TO          the true peak there on a card (4x oversampled, at the
//                                             recording's rate and resampled to 44.1 and 48 kHz), dBTP
//   sound_trace RAW loudness FROM TO          the loudest 400 ms there (BS.1770), LUFS
// Loudness and true peak are measured with the same library (libebur128) as the build's mastering.
// A match is the normalised correlation of the effect's first quarter second with the recording (both mixed
// to mono), so the loudness it was played at and whatever else sounded a little do not hide it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loudness.h"

namespace {

constexpr double Rate = 22050;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sound_trace: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int16_t At(const std::vector<uint8_t>& b, size_t i) {
  return static_cast<int16_t>(b[i] | (b[i + 1] << 8));
}

// The recording as mono samples.
std::vector<double> Recording(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<double> mono(b.size() / 4);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = (At(b, 4 * i) + At(b, 4 * i + 2)) / 2.0;
  return mono;
}

// A 16-bit mono WAV file as the game's tools write it (the data chunk after a 44-byte header).
std::vector<double> Effect(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  std::vector<double> mono;
  for (size_t i = 44; i + 1 < b.size(); i += 2) mono.push_back(At(b, i));
  return mono;
}

size_t Index(const std::vector<double>& s, const char* seconds) {
  return std::min(s.size(), static_cast<size_t>(std::max(0.0, std::atof(seconds)) * Rate));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: sound_trace RAW peak|rms|find FROM TO [WAV...]\n");
    return 2;
  }
  const std::vector<double> s = Recording(argv[1]);
  const std::string what = argv[2];
  const size_t from = Index(s, argv[3]), to = std::max(from, Index(s, argv[4]));
  if (what == "peak") {
    double peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(s[i]));
    std::printf("%.0f\n", peak);
    return 0;
  }
  if (what == "rms") {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
    std::printf("%.6f\n", to > from ? std::sqrt(sum / (to - from)) / 32768 : 0.0);
    return 0;
  }
  if (what == "truepeak" || what == "loudness") {
    std::vector<double> part(s.begin() + static_cast<std::ptrdiff_t>(from),
                             s.begin() + static_cast<std::ptrdiff_t>(to));
    for (double& v : part) v /= 32768;
    const double value = what == "loudness"
                             ? loudness::LoudestMomentary(part, static_cast<int>(Rate))
                             : loudness::Decibels(loudness::TruePeakOnCards(part, static_cast<int>(Rate)));
    std::printf("%.1f\n", std::isfinite(value) ? value : -99.0);
    return 0;
  }
  if (what != "find") return 2;
  double bestMatch = 0, bestTime = -1;
  for (int k = 5; k < argc; ++k) {
    std::vector<double> e = Effect(argv[k]);
    e.resize(std::min(e.size(), static_cast<size_t>(0.25 * Rate)));
    double energy = 0;
    for (double v : e) energy += v * v;
    if (energy <= 0 || to < from + e.size()) continue;
    // Every other sample and place: a quarter of the work; the effects hold little above 5 kHz.
    for (size_t p = from; p + e.size() <= to; p += 2) {
      double dot = 0, there = 0;
      for (size_t i = 0; i < e.size(); i += 2) {
        dot += e[i] * s[p + i];
        there += s[p + i] * s[p + i];
      }
      if (there <= 0) continue;
      const double match = dot / std::sqrt(energy / 2 * there);
      if (match > bestMatch) bestMatch = match, bestTime = p / Rate;
    }
  }
  std::printf("%.3f %.3f\n", bestTime, bestMatch);
  return 0;
}
