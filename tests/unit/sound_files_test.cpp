// The generated sound files as an audio engineer measures them (BS.1770 loudness and true peak through
// libebur128, as the build's mastering does): their format, the class each effect is heard in and the order
// of the classes, every file's true peak on a 44.1 or 48 kHz card, variants that are not the same sound, the
// weight of the low sounds where small speakers play it, and the mix's bus in the worst case the rules allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loudness.h"
#include "platform/audio/bus_limiter.h"
#include "sound/sound_effects.h"
#include "sound/sound_rules.h"

namespace {

using sound::TEffect;
using sound::TLoudness;

const std::string kSounds = std::string(DT_GAME_DIR) + "/data/sounds/";

std::string FileName(const sound::TEffectSpec& spec, int variant) {
  return std::string(spec.Name) + "_" + std::to_string(variant) + ".wav";
}

std::vector<double> Samples(const sound::TEffectSpec& spec, int variant) {
  const loudness::TWave w = loudness::ReadWav(kSounds + FileName(spec, variant));
  EXPECT_EQ(w.Rate, 22050) << FileName(spec, variant);
  return w.Samples;
}

// Each effect's class, quietest first, as the player should hear them.
struct ClassCase {
  TEffect Effect;
  TLoudness Class;
};
constexpr ClassCase kClasses[] = {
    {TEffect::MenuMove, TLoudness::Interface},  {TEffect::MenuChoose, TLoudness::Interface},
    {TEffect::PlaceWood, TLoudness::Building},  {TEffect::PlaceIron, TLoudness::Building},
    {TEffect::PlaceSteel, TLoudness::Building}, {TEffect::Delete, TLoudness::Building},
    {TEffect::Refuse, TLoudness::Building},     {TEffect::Creak, TLoudness::Steady},
    {TEffect::Roll, TLoudness::Steady},         {TEffect::Knock, TLoudness::Event},
    {TEffect::Goal, TLoudness::Event},          {TEffect::BreakWood, TLoudness::Break},
    {TEffect::BreakIron, TLoudness::Break},     {TEffect::BreakSteel, TLoudness::Break},
    {TEffect::Collapse, TLoudness::BigMoment},  {TEffect::Won, TLoudness::BigMoment},
    {TEffect::Lost, TLoudness::BigMoment},      {TEffect::Thunder, TLoudness::BigMoment},
};

TEST(SoundFiles, SmallMonoWavesWithTheirHeaders) {
  for (const sound::TEffectSpec& spec : sound::EffectTable)
    for (int v = 1; v <= spec.Variants; ++v) {
      const std::string name = FileName(spec, v);
      std::ifstream in(kSounds + name, std::ios::binary);
      const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_GT(b.size(), 44u) << name;
      auto u16 = [&b](size_t at) { return b[at] | (b[at + 1] << 8); };
      auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
      EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << name;
      EXPECT_EQ(u16(20), 1) << name << ": PCM";
      EXPECT_EQ(u16(22), 1) << name << ": mono";
      EXPECT_EQ(u32(24), 22050u) << name;
      EXPECT_EQ(u16(34), 16) << name;
      EXPECT_EQ(u32(40), b.size() - 44) << name;
      EXPECT_LE(b.size(), 200u * 1024) << name;
    }
}

// Loud where it matters: every file, played at the loudest cue the rules give it, is heard at its class's
// loudness, a step above the class before; and no file peaks above -1 dBTP on a card, between its samples
// and after the card's resampling included. One-shots start and end at zero.
TEST(SoundFiles, HeardInTheOrderOfTheirClassesAndNeverAboveTheCeiling) {
  ASSERT_EQ(std::size(kClasses), static_cast<size_t>(sound::EffectCount));
  for (size_t i = 1; i < std::size(kClasses); ++i) {
    if (kClasses[i].Class == kClasses[i - 1].Class) continue;
    EXPECT_GE(sound::HeardLoudness(kClasses[i].Class), sound::HeardLoudness(kClasses[i - 1].Class) + 2)
        << "classes must be a clear step apart";
  }
  for (const ClassCase& c : kClasses) {
    const sound::TEffectSpec& spec = sound::Spec(c.Effect);
    EXPECT_EQ(spec.Loudness, c.Class) << spec.Name;
    const double cue = loudness::Decibels(sound::LoudestVolume(c.Effect));
    for (int v = 1; v <= spec.Variants; ++v) {
      const std::vector<double> w = Samples(spec, v);
      ASSERT_FALSE(w.empty()) << FileName(spec, v);
      const double heard = loudness::LoudestMomentary(w, 22050) + cue;
      EXPECT_NEAR(heard, sound::HeardLoudness(c.Class), 0.5) << FileName(spec, v) << " as heard";
      EXPECT_LE(loudness::Decibels(loudness::TruePeakOnCards(w, 22050)), sound::TruePeakCeiling)
          << FileName(spec, v);
      if (c.Effect != TEffect::Roll) {
        EXPECT_EQ(w.front(), 0) << FileName(spec, v);
        EXPECT_EQ(w.back(), 0) << FileName(spec, v);
      }
    }
  }
}

// Variants are different sounds, not one sound shifted or slightly retuned: at no shift do two variants of
// an effect correlate by half.
TEST(SoundFiles, VariantsOfAnEffectDiffer) {
  for (const sound::TEffectSpec& spec : sound::EffectTable) {
    std::vector<std::vector<double>> variants;
    for (int v = 1; v <= spec.Variants; ++v) variants.push_back(Samples(spec, v));
    for (size_t a = 0; a < variants.size(); ++a)
      for (size_t b = a + 1; b < variants.size(); ++b)
        EXPECT_LT(loudness::Correlation(variants[a], variants[b]), 0.5)
            << spec.Name << " variants " << a + 1 << " and " << b + 1;
  }
}

// The knock, the roll and the thunder keep their low end and carry a fifth of their energy or more where a
// laptop's speakers play (200 Hz - 2 kHz), so they are heard there as more than a click.
TEST(SoundFiles, LowSoundsHaveWeightWhereSmallSpeakersPlay) {
  for (const TEffect effect : {TEffect::Knock, TEffect::Roll, TEffect::Thunder}) {
    const sound::TEffectSpec& spec = sound::Spec(effect);
    for (int v = 1; v <= spec.Variants; ++v) {
      const std::vector<double> w = Samples(spec, v);
      EXPECT_GE(loudness::BandShare(w, 22050, 200, 2000), 0.2) << FileName(spec, v);
      EXPECT_GE(loudness::BandShare(w, 22050, 20, 200), 0.3) << FileName(spec, v) << ": its low end";
    }
  }
}

// The mix at VOLUME 100 in the worst case the rules allow: every effect that can sound in a run, each with
// all the voices it may have, at its loudest cue and its loudest variant, started together on the same step
// with the roll at full speed, and the won level's fanfare and chime on top. The channels are mixed with the
// player's headroom and clipped at full scale as SDL_mixer does; the bus limiter gives the headroom back.
// Its output holds -1 dBTP on a card; a quiet stream passes it unchanged, only later.
TEST(SoundFiles, TheBusHoldsTheCeilingInTheWorstCase) {
  constexpr double Headroom = 0.25;  // as the player mixes
  const TEffect together[] = {TEffect::Collapse, TEffect::BreakWood, TEffect::BreakIron, TEffect::Knock,
                              TEffect::Creak,    TEffect::Goal,      TEffect::Won};
  std::vector<double> sum(22050 * 3, 0.0);
  int voices = 0;
  for (const TEffect effect : together) {
    const sound::TEffectSpec& spec = sound::Spec(effect);
    std::vector<double> loudest;
    double peak = -1;
    for (int v = 1; v <= spec.Variants; ++v) {
      std::vector<double> w = Samples(spec, v);
      const double p = loudness::TruePeakAt(w, 22050);
      if (p > peak) peak = p, loudest = std::move(w);
    }
    const int copies = effect == TEffect::BreakWood || effect == TEffect::BreakIron ? 1 : spec.MaxVoices;
    for (int k = 0; k < copies; ++k, ++voices)
      for (size_t i = 0; i < loudest.size() && i < sum.size(); ++i)
        sum[i] += loudest[i] * sound::LoudestVolume(effect);
  }
  EXPECT_LE(voices, 10) << "no more voices than the player's pool";
  const std::vector<double> roll = Samples(sound::Spec(TEffect::Roll), 1);
  for (size_t i = 0; i < sum.size(); ++i) sum[i] += roll[i % roll.size()];
  ASSERT_GT(loudness::Decibels(loudness::TruePeakAt(sum, 22050)), 0) << "a worst case that needs the limiter";

  auto throughBus = [](const std::vector<double>& mix) {
    std::vector<int16_t> stereo;
    for (const double s : mix) {
      const auto v = static_cast<int16_t>(std::clamp(std::lround(s * Headroom * 32768), -32768L, 32767L));
      stereo.insert(stereo.end(), {v, v});
    }
    BusLimiter limiter(std::pow(10, -1.5 / 20), 22050);
    for (size_t at = 0; at < stereo.size(); at += 2048)  // as the device asks for it: buffer by buffer
      limiter.Process(stereo.data() + at, std::min<size_t>(1024, (stereo.size() - at) / 2), 1 / Headroom);
    std::vector<double> out;
    for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i] / 32768.0);
    return out;
  };
  const std::vector<double> limited = throughBus(sum);
  EXPECT_LE(loudness::Decibels(loudness::TruePeakOnCards(limited, 22050)), sound::TruePeakCeiling);
  EXPECT_GT(loudness::LoudestMomentary(limited, 22050), loudness::LoudestMomentary(sum, 22050) - 6)
      << "limited, not silenced";

  // A quiet stream (a goal's chime alone) comes out as it went in, BusLimiter::Latency() frames later.
  std::vector<double> quiet = Samples(sound::Spec(TEffect::Goal), 1);
  for (double& s : quiet) s *= 0.5;
  const std::vector<double> passed = throughBus(quiet);
  const size_t lag = BusLimiter::Latency();
  double worst = 0;
  for (size_t i = 0; i + lag < quiet.size(); ++i)
    worst = std::max(worst,
                     std::abs(passed[i + lag] - std::lround(quiet[i] * Headroom * 32768) / Headroom / 32768));
  EXPECT_LT(worst, 3 / 32768.0);
}

}  // namespace
