// Sound synthesis: struck modes, filtered noise, crackle and simple instruments, mixed per effect.
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "loudness.h"
#include "noise.h"
#include "sound/sound_effects.h"
#include "sound/sound_rules.h"

namespace {

using Wave = std::vector<double>;
constexpr double Pi = std::numbers::pi;
constexpr double Rate = SoundRate;

// Each variant of each effect draws from its own generator, seeded by a hash of the effect's name and the
// variant: neighbouring seeds of one generator would give the same noise a draw later, heard as the same
// sound.
uint64_t VariantSeed(const std::string& effect, int variant) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the name, then the variant
  for (const char c : effect) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  h = (h ^ static_cast<uint64_t>(variant)) * 1099511628211ull;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;  // SplitMix64's finaliser spreads the last bits over all
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

Wave Silence(double seconds) {
  return Wave(static_cast<size_t>(seconds * Rate), 0.0);
}

// A struck mode: a sine that dies away exponentially (decay: seconds to fall to 1/1000).
// Partials above HighestPartial are left out: they would fold back below the Nyquist frequency, and a cue
// played up to a quarter higher must keep them under it too.
constexpr double HighestPartial = 0.4 * Rate;

void AddMode(Wave& w, double start, double freq, double amp, double decay, double phase = 0) {
  if (freq >= HighestPartial) return;
  const size_t first = static_cast<size_t>(start * Rate);
  const double k = std::log(1000.0) / decay;
  for (size_t i = first; i < w.size(); ++i) {
    const double t = (i - first) / Rate;
    const double e = std::exp(-k * t);
    if (e < 1e-5) break;
    w[i] += amp * e * std::sin(2 * Pi * freq * t + phase);
  }
}

// The partials of a free bar (a beam struck), relative to the lowest.
constexpr double BarRatios[] = {1.0, 2.756, 5.404, 8.933};

void AddBar(Wave& w, double start, double f0, double amp, double decay, Random& r) {
  for (int m = 0; m < 4; ++m)
    AddMode(w, start, f0 * BarRatios[m] * (1 + r.Uniform(-0.01f, 0.01f)), amp / (1 + m * 0.9),
            decay / (1 + m * 0.6), r.Uniform(0, 6.28f));
}

// A tone whose frequency glides from f0 to f1 with an attack and an exponential decay.
void AddGlide(Wave& w, double start, double f0, double f1, double amp, double attack, double decay,
              double length) {
  const size_t first = static_cast<size_t>(start * Rate);
  const size_t n = static_cast<size_t>(length * Rate);
  double phase = 0;
  const double k = std::log(1000.0) / decay;
  for (size_t i = 0; i < n && first + i < w.size(); ++i) {
    const double t = i / Rate;
    const double f = f0 + (f1 - f0) * std::min(1.0, t / length);
    phase += 2 * Pi * f / Rate;
    const double env = std::min(1.0, t / attack) * std::exp(-k * t);
    w[first + i] += amp * env * std::sin(phase);
  }
}

// Second-order filter sections (the audio cookbook's forms).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad Make(const char* kind, double freq, double q) {
    const double w0 = 2 * Pi * freq / Rate, c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    Biquad f;
    double b0, b1, b2;
    const std::string k = kind;
    if (k == "low") {
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    } else if (k == "high") {
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    } else {  // band, peak gain 1
      b0 = alpha, b1 = 0, b2 = -alpha;
    }
    const double a0 = 1 + alpha;
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
    return f;
  }
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

Wave Filtered(const Wave& in, const char* kind, double freq, double q = 0.707) {
  Biquad f = Biquad::Make(kind, freq, q);
  Wave out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  return out;
}

void Mix(Wave& into, const Wave& add, double gain, double start = 0) {
  const size_t first = static_cast<size_t>(start * Rate);
  for (size_t i = 0; i < add.size() && first + i < into.size(); ++i) into[first + i] += gain * add[i];
}

Wave WhiteNoise(double seconds, Random& r) {
  Wave w = Silence(seconds);
  for (double& s : w) s = r.Uniform(-1, 1);
  return w;
}

// Noise shaped by an attack and an exponential decay.
Wave NoiseBurst(double seconds, double attack, double decay, Random& r) {
  Wave w = WhiteNoise(seconds, r);
  const double k = std::log(1000.0) / decay;
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = i / Rate;
    w[i] *= std::min(1.0, t / attack) * std::exp(-k * t);
  }
  return w;
}

// Many tiny bright bursts, thinning out: wood fibres parting, debris.
void AddCrackle(Wave& w, double start, double span, int count, double amp, double brightness, Random& r) {
  for (int i = 0; i < count; ++i) {
    const double u = r.Uniform();
    const double at = start + span * u * u;  // more of them early
    const Wave grain = Filtered(NoiseBurst(0.012, 0.0005, r.Uniform(0.004f, 0.01f), r), "band",
                                brightness * r.Uniform(0.6f, 1.5f), 1.5);
    Mix(w, grain, amp * (1 - 0.7 * u) * r.Uniform(0.4f, 1.0f), at);
  }
}

// A brass-like note: odd and even harmonics falling off, a soft attack and a slight vibrato.
void AddBrass(Wave& w, double start, double freq, double length, double amp, double vibrato) {
  const size_t first = static_cast<size_t>(start * Rate);
  const size_t n = static_cast<size_t>(length * Rate);
  double phase = 0;
  for (size_t i = 0; i < n && first + i < w.size(); ++i) {
    const double t = i / Rate;
    const double f = freq * (1 + vibrato * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t / 0.3));
    phase += 2 * Pi * f / Rate;
    const double env =
        std::min(1.0, t / 0.025) * std::min(1.0, (length - t) / 0.08) * (0.8 + 0.2 * std::exp(-t * 4));
    double s = 0;
    for (int h = 1; h <= 8; ++h) s += std::sin(h * phase) / std::pow(h, 1.4);
    w[first + i] += amp * env * s;
  }
}

// A bell: inharmonic partials, the upper ones dying first.
void AddBell(Wave& w, double start, double freq, double amp, double decay) {
  constexpr double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  constexpr double amps[] = {1.0, 0.6, 0.35, 0.2, 0.1};
  for (int p = 0; p < 5; ++p) AddMode(w, start, freq * ratios[p], amp * amps[p], decay / (1 + p * 0.7));
}

double Note(int semitonesFromA4) {
  return 440.0 * std::exp2(semitonesFromA4 / 12.0);
}

// A soft curve that drives a low tone into harmonics a small speaker plays; drive is how far its loudest
// sample goes into the curve. The loudest sample stays where it was.
void Drive(Wave& w, double drive) {
  double peak = 0;
  for (const double s : w) peak = std::max(peak, std::abs(s));
  if (peak <= 0) return;
  for (double& s : w) s = peak * std::tanh(drive * s / peak) / std::tanh(drive);
}

Wave PlaceSound(double f0, double decay, double thump, int variant, double length, Random& r) {
  Wave w = Silence(length);
  constexpr double pitches[] = {0.88, 1.0, 1.13};
  AddBar(w, 0.002, f0 * pitches[(variant - 1) % 3] * r.Uniform(0.98f, 1.02f), 0.5, decay, r);
  Mix(w, Filtered(NoiseBurst(0.02, 0.0003, 0.006, r), "high", 2500), 0.5);
  Mix(w, Filtered(NoiseBurst(0.08, 0.001, 0.05, r), "low", 300), thump);
  return w;
}

Wave Delete(int variant, Random& r) {
  Wave w = Silence(0.4);
  const Wave noise = WhiteNoise(0.3, r);
  Biquad f;
  const double from = variant == 1 ? 2400 : 1800, to = variant == 1 ? 350 : 250;
  for (size_t i = 0; i < noise.size(); ++i) {
    const double t = i / Rate;
    if (i % 32 == 0) {
      const Biquad g = Biquad::Make("band", from * std::pow(to / from, t / 0.3), 4);
      f.b0 = g.b0, f.b1 = g.b1, f.b2 = g.b2, f.a1 = g.a1, f.a2 = g.a2;
    }
    w[i] += 0.8 * f(noise[i]) * std::min(1.0, t / 0.02) * (1 - t / 0.3);
  }
  // The pop at the end, a different pitch in each variant.
  const double pop = (variant == 1 ? 220 : 300) * r.Uniform(0.97f, 1.03f);
  AddGlide(w, 0.2, pop, pop * 0.55, 0.4, 0.003, 0.15, 0.2);
  return w;
}

Wave Refuse(int variant) {
  Wave w = Silence(0.3);
  const double f = variant == 1 ? 140 : 118;
  for (const double start : {0.0, 0.14}) {
    const size_t first = static_cast<size_t>(start * Rate);
    for (size_t i = 0; i < static_cast<size_t>(0.1 * Rate); ++i) {
      const double t = i / Rate;
      double s = 0;
      for (int h = 1; h <= 9; h += 2) s += std::sin(2 * Pi * f * h * t) / h;
      w[first + i] += 0.5 * s * std::min(1.0, t / 0.005) * std::min(1.0, (0.1 - t) / 0.01);
    }
  }
  return Filtered(w, "low", 1200);
}

Wave Creak(int variant, Random& r) {
  const double length = 0.5 + 0.1 * variant;
  Wave pulses = Silence(length + 0.1);
  // Stick and slip: a train of small impulses whose rate rises and falls with the strain.
  double t = 0.02;
  const double low = 22 + 6 * variant, high = 48 + 8 * variant;
  while (t < length) {
    const double shape = std::sin(Pi * t / length);
    const double rate = low + (high - low) * shape;
    pulses[static_cast<size_t>(t * Rate)] += shape * r.Uniform(0.6f, 1.0f);
    t += (1 / rate) * r.Uniform(0.85f, 1.15f);
  }
  Wave w = Silence(length + 0.1);
  const double body = 480 + 60 * variant;
  Mix(w, Filtered(pulses, "band", body, 12), 3.0);
  Mix(w, Filtered(pulses, "band", body * 2.3, 10), 1.8);
  Mix(w, Filtered(pulses, "band", body * 4.1, 8), 0.9);
  return w;
}

Wave Break(int material, int variant, Random& r) {
  Wave w = Silence(material == 0 ? 0.7 : 1.2);
  Mix(w, Filtered(NoiseBurst(0.06, 0.0002, 0.03, r), "high", 1200), 1.2);
  Mix(w, Filtered(NoiseBurst(0.15, 0.001, 0.1, r), "low", 160), 0.9);
  if (material == 0) {
    AddCrackle(w, 0.005, 0.3, 30, 0.8, 3000, r);
    AddBar(w, 0.0, 300 * (1 + 0.07 * (variant - 2)), 0.3, 0.1, r);
  } else {
    const double f0 = (material == 1 ? 620.0 : 980.0) * (1 + 0.06 * (variant - 2));
    AddBar(w, 0.0, f0, 0.45, material == 1 ? 0.7 : 1.0, r);
    AddCrackle(w, 0.005, 0.08, 8, 0.5, 5000, r);
    if (material == 2) AddMode(w, 0.01, f0 * 1.83, 0.25, 0.8);
  }
  return w;
}

Wave Collapse(Random& r) {
  Wave w = Silence(2.0);
  Mix(w, Filtered(NoiseBurst(0.08, 0.0002, 0.05, r), "high", 900), 1.0);
  // The rumble of the heap going down, with a second surge at a seeded moment.
  const double surge = r.Uniform(0.35f, 0.6f);
  Wave rumble = Filtered(Filtered(WhiteNoise(1.9, r), "low", 180), "low", 180);
  for (size_t i = 0; i < rumble.size(); ++i) {
    const double t = i / Rate;
    rumble[i] *=
        std::min(1.0, t / 0.04) * std::exp(-t * 2.2) * (1 + 0.6 * std::exp(-std::pow((t - surge) / 0.12, 2)));
  }
  Mix(w, rumble, 3.0);
  AddCrackle(w, 0.0, 0.9, 90, 0.7, 2800, r);
  for (int k = 0; k < 5; ++k) AddBar(w, r.Uniform(0.02f, 0.7f), r.Uniform(500, 1100), 0.15, 0.5, r);
  for (int k = 0; k < 4; ++k) {
    const double f = r.Uniform(75, 120);
    AddGlide(w, r.Uniform(0.0f, 0.8f), f, f * 0.65, 0.35, 0.002, 0.25, 0.3);
  }
  return w;
}

Wave Knock(int variant, Random& r) {
  Wave w = Silence(0.4);
  constexpr double pitches[] = {0.8, 1.0, 1.22};
  const double f = 105 * pitches[(variant - 1) % 3] * r.Uniform(0.97f, 1.03f);
  // The thud keeps its low end, driven into harmonics that small speakers play.
  Wave thud = Silence(0.4);
  AddGlide(thud, 0, f * 1.3, f * 0.75, 0.8, 0.001, 0.22, 0.3);
  Drive(thud, 6.0);
  Mix(w, thud, 1.0);
  // The barrel's wooden body: short modes between 250 Hz and 1.5 kHz, seeded per variant.
  for (int m = 0; m < 4; ++m)
    AddMode(w, 0.0005, r.Uniform(250, 1500), 1.0 / (1 + m * 0.3), r.Uniform(0.06f, 0.14f),
            r.Uniform(0, 6.28f));
  Mix(w, Filtered(NoiseBurst(0.03, 0.0003, 0.015, r), "band", 900, 1.2), 0.6);
  return w;
}

// The rolling loop: one turn of a barrel at RollTurnsAtPitch1 turns a second, a low rumble with the grit of
// the surface and a knock at each of its staves, the first stronger (a hoop). The game plays it faster the
// faster the barrel turns, so the knocks follow the turning. Made a little longer and cross-faded into its
// own start at equal power (the two ends are unrelated noise), so it repeats without a seam or a dip.
Wave Roll(Random& r) {
  const double loop = 1 / sound::RollTurnsAtPitch1, overlap = 0.1;
  Wave w = Silence(loop + overlap);
  Wave rumble = Filtered(Filtered(WhiteNoise(loop + overlap, r), "low", 220), "low", 220);
  Drive(rumble, 4.0);
  Mix(w, rumble, 2.5);
  Mix(w, Filtered(WhiteNoise(loop + overlap, r), "band", 450, 0.8), 0.8);
  Mix(w, Filtered(WhiteNoise(loop + overlap, r), "band", 1300, 1.2), 0.15);
  double modes[3];
  for (double& m : modes) m = r.Uniform(300, 1200);
  for (int k = 0; k < sound::RollStavesPerTurn; ++k) {
    const double at = (k + 0.5) * loop / sound::RollStavesPerTurn, amp = k == 0 ? 1.0 : 0.6;
    AddGlide(w, at, 100, 70, 0.3 * amp, 0.003, 0.08, 0.1);
    for (const double m : modes) AddMode(w, at, m, 0.3 * amp, 0.06);
  }
  const size_t n = static_cast<size_t>(loop * Rate), o = static_cast<size_t>(overlap * Rate);
  Wave out(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
  for (size_t i = 0; i < o; ++i) {
    const double a = Pi / 2 * static_cast<double>(i) / o;
    out[i] = out[i] * std::sin(a) + w[n + i] * std::cos(a);
  }
  return out;
}

Wave Goal(int variant) {
  Wave w = Silence(1.5);
  const int first = variant == 1 ? 15 : 19;  // C6, E6 above A4
  AddBell(w, 0, Note(first), 0.5, 1.2);
  AddBell(w, 0.13, Note(first + 7), 0.45, 1.2);
  AddBell(w, 0.26, Note(first + 12), 0.4, 1.3);
  return w;
}

Wave Won(int variant) {
  Wave w = Silence(2.2);
  const int root = variant == 1 ? 3 : 5;  // C5 or D5
  const int steps[] = {-5, 0, 4, 7};
  for (int k = 0; k < 4; ++k) AddBrass(w, 0.14 * k, Note(root + steps[k]), 0.16, 0.3, 0);
  AddBrass(w, 0.56, Note(root + 12), 1.3, 0.32, 0.006);
  for (const int s : {0, 4, 7}) AddBrass(w, 0.56, Note(root + s), 1.3, 0.16, 0.004);
  AddBell(w, 0.56, Note(root + 24), 0.12, 1.2);
  return w;
}

Wave Lost(int variant) {
  Wave w = Silence(2.0);
  const int start = variant == 1 ? -2 : 0;  // G4 or A4
  for (int k = 0; k < 3; ++k) AddBrass(w, 0.3 * k, Note(start - k), 0.26, 0.3, 0);
  AddBrass(w, 0.9, Note(start - 3), 1.0, 0.3, 0.012);
  return Filtered(w, "low", 1500);
}

Wave MenuMove(int variant) {
  Wave w = Silence(0.09);
  AddMode(w, 0, 1250 + 150 * (variant - 2), 0.5, 0.05);
  AddMode(w, 0, 2 * (1250 + 150 * (variant - 2)), 0.15, 0.03);
  return w;
}

Wave MenuChoose(int variant) {
  Wave w = Silence(0.3);
  const double f = variant == 1 ? 880 : 990;
  AddMode(w, 0, f, 0.5, 0.12);
  AddMode(w, 0.08, f * 1.5, 0.5, 0.2);
  AddMode(w, 0.08, f * 3, 0.12, 0.1);
  return w;
}

Wave Thunder(int variant, Random& r) {
  const double length = 2.4 + 0.5 * variant;
  Wave w = Silence(length);
  Mix(w, Filtered(NoiseBurst(0.25, 0.002, 0.2, r), "high", 600), 0.6);
  AddCrackle(w, 0.0, 0.25, 25, 0.5, 2500, r);
  Wave rumble = Filtered(Filtered(Filtered(WhiteNoise(length, r), "low", 110), "low", 110), "low", 200);
  // The roll of the air above the rumble, where a small speaker still plays it.
  const Wave air = Filtered(Filtered(WhiteNoise(length, r), "band", 320, 0.7), "band", 650, 0.7);
  // Rolls of the rumble: a few swells at seeded times, dying away.
  double swells[4];
  for (double& s : swells) s = r.Uniform(0.1f, static_cast<float>(length * 0.55));
  Wave roll = Silence(length);
  for (size_t i = 0; i < rumble.size(); ++i) {
    const double t = i / Rate;
    double env = 0.5;
    for (const double s : swells) env += std::exp(-std::pow((t - s) / 0.18, 2));
    env *= std::min(1.0, t / 0.05) * std::exp(-t * 3.0 / length) * std::min(1.0, (length - t) / 0.3);
    rumble[i] *= env;
    roll[i] = air[i] * env;
  }
  Drive(rumble, 4.0);
  Mix(w, rumble, 5.0);
  Mix(w, roll, 4.0);
  return w;
}

void WriteWav(const std::string& path, const Wave& w) {
  std::vector<uint8_t> bytes;
  auto u32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&bytes](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  const uint32_t data = static_cast<uint32_t>(w.size() * 2);
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  u32(36 + data);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16), u16(1), u16(1), u32(SoundRate), u32(SoundRate * 2), u16(2), u16(16);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  u32(data);
  for (const double s : w)
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767))));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<double> SynthesiseEffect(const std::string& name, int variant) {
  Random r(VariantSeed(name, variant));
  if (name == "place_wood") return PlaceSound(230, 0.18, 0.6, variant, 0.35, r);
  if (name == "place_iron") return PlaceSound(340, 0.6, 0.4, variant, 0.8, r);
  if (name == "place_steel") return PlaceSound(520, 0.9, 0.3, variant, 1.1, r);
  if (name == "delete") return Delete(variant, r);
  if (name == "refuse") return Refuse(variant);
  if (name == "creak") return Creak(variant, r);
  if (name == "break_wood") return Break(0, variant, r);
  if (name == "break_iron") return Break(1, variant, r);
  if (name == "break_steel") return Break(2, variant, r);
  if (name == "collapse") return Collapse(r);
  if (name == "knock") return Knock(variant, r);
  if (name == "roll") return Roll(r);
  if (name == "goal") return Goal(variant);
  if (name == "won") return Won(variant);
  if (name == "lost") return Lost(variant);
  if (name == "menu_move") return MenuMove(variant);
  if (name == "menu_choose") return MenuChoose(variant);
  if (name == "thunder") return Thunder(variant, r);
  throw std::runtime_error("no recipe for the sound " + name);
}

namespace {

// Band-limited interpolation between samples (a Hann-windowed sinc), to find the peaks a card's resampler
// makes between them.
double Between(const Wave& w, size_t i, double fraction) {
  constexpr int Half = 16;
  double sum = 0;
  for (int k = -Half + 1; k <= Half; ++k) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) + k;
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(w.size())) continue;
    const double x = k - fraction;
    const double sinc = std::abs(x) < 1e-9 ? 1 : std::sin(Pi * x) / (Pi * x);
    sum += w[static_cast<size_t>(at)] * sinc * (0.5 + 0.5 * std::cos(Pi * x / Half));
  }
  return sum;
}

// A true-peak limiter: the gain each sample may have so that it and the three points after it (4x
// oversampling) stay under the ceiling, held for a look-ahead and ramped into over the same span, so the gain
// is down before the peak arrives; it recovers over the release.
void LimitTruePeak(Wave& w, double ceiling) {
  const size_t n = w.size();
  if (n == 0) return;
  std::vector<double> allowed(n, 1.0);
  for (size_t i = 0; i < n; ++i) {
    double peak = std::abs(w[i]);
    for (const double f : {0.25, 0.5, 0.75}) peak = std::max(peak, std::abs(Between(w, i, f)));
    // The point before too: a peak just before the sample is limited by its gain as well.
    peak = std::max(peak, std::abs(Between(w, i, -0.25)));
    if (peak > ceiling) allowed[i] = ceiling / peak;
  }
  constexpr double LookAhead = 0.0015, Release = 0.05;
  const size_t ahead = std::max<size_t>(1, static_cast<size_t>(LookAhead * Rate));
  const double recover = 1 - std::exp(-1 / (Release * Rate));
  // The lowest allowed gain over the look-ahead, recovering slowly once the peaks have passed.
  std::vector<double> held(n);
  double g = 1;
  for (size_t i = 0; i < n; ++i) {
    double low = 1;
    for (size_t j = i; j < std::min(n, i + ahead + 1); ++j) low = std::min(low, allowed[j]);
    g = std::min(low, g + (1 - g) * recover);
    held[i] = g;
  }
  // A moving average over the look-ahead (before the start: as at the start): a ramp down before each
  // peak, never above what the peak allows.
  double sum = held[0] * static_cast<double>(ahead + 1);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) sum += held[i] - held[i > ahead ? i - ahead - 1 : 0];
    w[i] *= sum / static_cast<double>(ahead + 1);
  }
}

// As the file will hold it: 16-bit steps.
Wave Quantised(const Wave& w) {
  Wave q(w.size());
  for (size_t i = 0; i < w.size(); ++i) q[i] = std::lround(std::clamp(w[i], -1.0, 1.0) * 32767) / 32767.0;
  return q;
}

}  // namespace

double MasterSound(std::vector<double>& w, double loudness, bool loop) {
  if (!loop) {
    // Every one-shot starts and ends at zero.
    const size_t fadeIn = std::min(w.size(), static_cast<size_t>(0.001 * Rate));
    const size_t fadeOut = std::min(w.size(), static_cast<size_t>(0.02 * Rate));
    for (size_t i = 0; i < fadeIn; ++i) w[i] *= static_cast<double>(i) / fadeIn;
    for (size_t i = 0; i < fadeOut; ++i) w[w.size() - 1 - i] *= static_cast<double>(i) / fadeOut;
  }
  const double measured = loudness::LoudestMomentary(w, SoundRate);
  if (!std::isfinite(measured)) return measured;
  // Gain to the loudness, then the limiter; the limiter takes a little loudness, which the next round gives
  // back, and a card's resampler may still find a little more peak, which the next round's ceiling takes.
  double gain = std::pow(10, (loudness - measured) / 20), ceiling = std::pow(10, (SoundTruePeak - 0.3) / 20);
  Wave out;
  for (int round = 0; round < 12; ++round) {
    out = w;
    for (double& s : out) s *= gain;
    if (!loop) LimitTruePeak(out, ceiling);
    out = Quantised(out);
    const double got = loudness::LoudestMomentary(out, SoundRate);
    const double peak = loudness::Decibels(loudness::TruePeakOnCards(out, SoundRate));
    const bool loudEnough = std::abs(got - loudness) < 0.05, underCeiling = peak <= SoundTruePeak - 0.1;
    if (loudEnough && underCeiling) break;
    if (!underCeiling) {
      if (loop) gain *= std::pow(10, (SoundTruePeak - 0.1 - peak) / 20);
      ceiling *= std::pow(10, (SoundTruePeak - 0.15 - peak) / 20);
    }
    if (!loudEnough && (underCeiling || !loop)) gain *= std::pow(10, (loudness - got) / 20);
  }
  w = out;
  return loudness::LoudestMomentary(w, SoundRate);
}

double FileLoudness(sound::TEffect effect) {
  return sound::HeardLoudness(sound::Spec(effect).Loudness) -
         loudness::Decibels(sound::LoudestVolume(effect));
}

void WriteSounds(const std::string& dataFolder) {
  const std::string folder = dataFolder + "/sounds";
  std::filesystem::create_directories(folder);
  for (int e = 0; e < sound::EffectCount; ++e) {
    const sound::TEffectSpec& spec = sound::EffectTable[e];
    const auto effect = static_cast<sound::TEffect>(e);
    for (int v = 1; v <= spec.Variants; ++v) {
      std::vector<double> w = SynthesiseEffect(spec.Name, v);
      // The loop must not be faded at its ends nor limited, which would break its seam: scaled only.
      MasterSound(w, FileLoudness(effect), effect == sound::TEffect::Roll);
      WriteWav(folder + "/" + spec.Name + "_" + std::to_string(v) + ".wav", w);
    }
  }
}
