// soundcheck: the measures of the game's sound files as Markdown tables.
//   soundcheck FOLDER     one row per effect of the effect table, from FOLDER/<name>_<n>.wav: length,
//                         loudness of the file and as heard at the rules' loudest cue (BS.1770, the loudest
//                         400 ms, LUFS), the class it should be heard in and that class's loudness, true peak
//                         on a card (dBTP: the file's rate, 44.1 and 48 kHz), the highest correlation
//                         between two variants, the share of energy between 200 Hz and 2 kHz. Ranges over
//                         the variants.
//   soundcheck FILE.wav...  one row per file: length, loudness, true peak, sample peak.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "loudness.h"
#include "sound/sound_effects.h"
#include "sound/sound_rules.h"

namespace {

const char* ClassName(sound::TLoudness c) {
  constexpr const char* names[] = {"interface", "building", "steady", "event", "break", "big moment"};
  return names[static_cast<int>(c)];
}

std::string Range(double lo, double hi, const char* format) {
  char a[32], b[32];
  std::snprintf(a, sizeof a, format, lo);
  std::snprintf(b, sizeof b, format, hi);
  return std::string(a) == b ? a : std::string(a) + " to " + b;
}

void EffectTable(const std::string& folder) {
  std::printf(
      "| effect | class | seconds | file, LUFS | heard, LUFS (class) | true peak, dBTP | "
      "variants' correlation | 200 Hz-2 kHz |\n|---|---|---|---|---|---|---|---|\n");
  for (int e = 0; e < sound::EffectCount; ++e) {
    const sound::TEffectSpec& spec = sound::EffectTable[e];
    std::vector<std::vector<double>> variants;
    double sMin = 1e9, sMax = 0, lMin = 1e9, lMax = -1e9, pMin = 1e9, pMax = -1e9, bMin = 1, bMax = 0;
    for (int v = 1; v <= spec.Variants; ++v) {
      const loudness::TWave w =
          loudness::ReadWav(folder + "/" + spec.Name + "_" + std::to_string(v) + ".wav");
      const double s = static_cast<double>(w.Samples.size()) / w.Rate;
      const double l = loudness::LoudestMomentary(w.Samples, w.Rate);
      const double p = loudness::Decibels(loudness::TruePeakOnCards(w.Samples, w.Rate));
      const double b = loudness::BandShare(w.Samples, w.Rate, 200, 2000);
      sMin = std::min(sMin, s), sMax = std::max(sMax, s), lMin = std::min(lMin, l), lMax = std::max(lMax, l);
      pMin = std::min(pMin, p), pMax = std::max(pMax, p), bMin = std::min(bMin, b), bMax = std::max(bMax, b);
      variants.push_back(w.Samples);
    }
    double correlation = 0;
    for (size_t a = 0; a < variants.size(); ++a)
      for (size_t b = a + 1; b < variants.size(); ++b)
        correlation = std::max(correlation, loudness::Correlation(variants[a], variants[b]));
    const double cue = loudness::Decibels(sound::LoudestVolume(static_cast<sound::TEffect>(e)));
    std::printf("| `%s` | %s | %s | %s | %s (%.0f) | %s | %s | %s %% |\n", spec.Name,
                ClassName(spec.Loudness), Range(sMin, sMax, "%.2f").c_str(),
                Range(lMin, lMax, "%.1f").c_str(), Range(lMin + cue, lMax + cue, "%.1f").c_str(),
                sound::HeardLoudness(spec.Loudness), Range(pMin, pMax, "%.1f").c_str(),
                variants.size() > 1 ? Range(correlation, correlation, "%.2f").c_str() : "-",
                Range(bMin * 100, bMax * 100, "%.0f").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soundcheck FOLDER | soundcheck FILE.wav...\n");
    return 2;
  }
  try {
    if (argc == 2 && std::filesystem::is_directory(argv[1])) {
      EffectTable(argv[1]);
      return 0;
    }
    std::printf(
        "| file | seconds | loudness, LUFS | true peak, dBTP | sample peak, dBFS |\n|---|---|---|---|---|\n");
    for (int i = 1; i < argc; ++i) {
      const loudness::TWave w = loudness::ReadWav(argv[i]);
      double peak = 0;
      for (const double s : w.Samples) peak = std::max(peak, std::abs(s));
      std::printf("| %s | %.2f | %.1f | %.1f | %.1f |\n", std::filesystem::path(argv[i]).stem().c_str(),
                  static_cast<double>(w.Samples.size()) / w.Rate,
                  loudness::LoudestMomentary(w.Samples, w.Rate),
                  loudness::Decibels(loudness::TruePeakOnCards(w.Samples, w.Rate)), loudness::Decibels(peak));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundcheck: %s\n", e.what());
    return 1;
  }
  return 0;
}
