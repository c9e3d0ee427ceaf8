// BS.1770 loudness and true peak through libebur128, SDL's own resampler for the card's rate, and an FFT
// cross-correlation for the likeness of variants.
#include "loudness.h"

#include <SDL.h>
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace loudness {

namespace {

struct StateDeleter {
  // ebur128_destroy wants the address of a pointer and nulls it; here that is the parameter, a
  // local copy.
  void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

State Meter(int rate, int mode) {
  State s(ebur128_init(1, static_cast<unsigned long>(rate), mode));
  if (!s) throw std::runtime_error("libebur128 cannot measure at " + std::to_string(rate) + " Hz");
  return s;
}

// In-place radix-2 transform. The length must be a power of two, so callers pad with zeros first.
// The inverse is left unscaled: its caller divides by the length.
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  // Puts the elements in bit-reversed order, which the passes below rely on. j counts with its
  // carry running from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Testing i < j
  // swaps each pair once; a second swap would undo it.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 into one of len, reusing the same storage.
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

double LoudestMomentary(const std::vector<double>& mono, int rate, size_t from, size_t to) {
  // The end is clamped before the start, so a range past the sound becomes empty instead of
  // reversed.
  to = std::min(to, mono.size());
  from = std::min(from, to);
  State s = Meter(rate, EBUR128_MODE_M);
  const size_t chunk = static_cast<size_t>(rate) / 100;
  // The sound, then a window of silence, so its end passes through a whole window too.
  std::vector<double> frames(mono.begin() + static_cast<std::ptrdiff_t>(from),
                             mono.begin() + static_cast<std::ptrdiff_t>(to));
  // 400 ms of zeros, 17640 samples at 44100 Hz.
  frames.resize(frames.size() + static_cast<size_t>(rate) * 4 / 10, 0.0);
  double loudest = -std::numeric_limits<double>::infinity();
  // Feeding 10 ms at a time and asking after each step is what slides the window; one large call
  // would yield only the final reading.
  for (size_t at = 0; at < frames.size(); at += chunk) {
    const size_t n = std::min(chunk, frames.size() - at);
    ebur128_add_frames_double(s.get(), frames.data() + at, n);
    double m = 0;
    if (ebur128_loudness_momentary(s.get(), &m) == EBUR128_SUCCESS) loudest = std::max(loudest, m);
  }
  return loudest;
}

double LoudestMomentary(const std::vector<double>& mono, int rate) {
  return LoudestMomentary(mono, rate, 0, mono.size());
}

double TruePeakAt(const std::vector<double>& mono, int rate) {
  State s = Meter(rate, EBUR128_MODE_TRUE_PEAK);
  std::vector<double> frames = mono;
  frames.resize(frames.size() + 64, 0.0);  // the oversampler's tail
  ebur128_add_frames_double(s.get(), frames.data(), frames.size());
  double peak = 0;
  ebur128_true_peak(s.get(), 0, &peak);
  return peak;
}

std::vector<double> Resampled(const std::vector<double>& mono, int from, int to) {
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 1, from, AUDIO_F32SYS, 1, to);
  if (stream == nullptr) throw std::runtime_error(std::string("SDL cannot resample: ") + SDL_GetError());
  std::vector<float> in(mono.begin(), mono.end());
  in.resize(in.size() + 256, 0.0f);
  SDL_AudioStreamPut(stream, in.data(), static_cast<int>(in.size() * sizeof(float)));
  // Without the flush, samples still held back by the stream would be absent from the size asked
  // for next.
  SDL_AudioStreamFlush(stream);
  std::vector<float> out(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
  const int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float)));
  SDL_FreeAudioStream(stream);
  // SDL returns a byte count, or a negative number on failure, which becomes an empty result.
  out.resize(got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0);
  return std::vector<double>(out.begin(), out.end());
}

double TruePeakOnCards(const std::vector<double>& mono, int rate) {
  double peak = TruePeakAt(mono, rate);
  // The sound's own rate is already measured above, so a 48000 Hz sound is resampled to 44100
  // only.
  for (const int card : {44100, 48000})
    if (card != rate) peak = std::max(peak, TruePeakAt(Resampled(mono, rate, card), card));
  return peak;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ea = 0, eb = 0;
  for (const double v : a) ea += v * v;
  for (const double v : b) eb += v * v;
  // Silent or empty input has no energy to normalise by, so it counts as unlike everything.
  if (ea <= 0 || eb <= 0) return 0;
  // The transform correlates in a circle. Room for both lengths keeps the end of one sound from
  // wrapping onto the start of the other: two sounds of 3 samples get n = 8.
  size_t n = 1;
  while (n < a.size() + b.size()) n <<= 1;
  std::vector<std::complex<double>> fa(n), fb(n);
  std::copy(a.begin(), a.end(), fa.begin());
  std::copy(b.begin(), b.end(), fb.begin());
  Fft(fa, false);
  Fft(fb, false);
  // Multiplying by the conjugate spectrum gives, after the inverse, the correlation at every shift
  // in one go.
  for (size_t i = 0; i < n; ++i) fa[i] *= std::conj(fb[i]);
  Fft(fa, true);
  double best = 0;
  // The absolute value makes a sound and its inverted copy count as alike; dividing by n supplies
  // the scale Fft leaves out.
  for (const auto& c : fa) best = std::max(best, std::abs(c.real()) / static_cast<double>(n));
  // For {1, 0} and {0, 2} the energies are 1 and 4 and the best product is 2, so 2 / sqrt(4) = 1:
  // neither shift nor volume matters.
  return best / std::sqrt(ea * eb);
}

double BandShare(const std::vector<double>& mono, int rate, double low, double high) {
  size_t n = 1;
  while (n < mono.size()) n <<= 1;
  std::vector<std::complex<double>> f(n);
  std::copy(mono.begin(), mono.end(), f.begin());
  Fft(f, false);
  double in = 0, all = 0;
  // Bin 0 is the constant offset and the upper half mirrors the lower for real input, so both are
  // left out.
  for (size_t i = 1; i < n / 2; ++i) {
    const double hz = static_cast<double>(i) * rate / static_cast<double>(n), e = std::norm(f[i]);
    all += e;
    // The low edge is included and the high one is not, so adjoining bands never count a bin
    // twice.
    if (hz >= low && hz < high) in += e;
  }
  return all > 0 ? in / all : 0;
}

double Decibels(double linear) {
  // Half of full scale gives about -6.02 dB; zero is kept away from the logarithm.
  return linear > 0 ? 20 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

TWave ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fail = [&path](const std::string& why) { throw std::runtime_error(path + ": " + why); };
  // The iterators read the buffer directly and leave the stream's state alone, so this catches a
  // file that did not open.
  if (!in.eof() && !in) fail("cannot read");
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    fail("not a WAV file");
  // WAV numbers are little-endian: bytes 0x44 0xAC read as 0xAC44, which is 44100.
  auto u16 = [&b](size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  int channels = 0, bits = 0;
  TWave wave;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    const size_t size = u32(at + 4), body = at + 8;
    if (body + size > b.size()) fail("a chunk runs past the end");
    if (id == "fmt " && size >= 16) {
      if (u16(body) != 1) fail("not PCM");
      channels = static_cast<int>(u16(body + 2));
      wave.Rate = static_cast<int>(u32(body + 4));
      bits = static_cast<int>(u16(body + 14));
    } else if (id == "data") {
      // The format chunk has to come before the data; otherwise bits and channels are still 0 and
      // the file is refused here.
      if (bits != 16 || channels < 1) fail("not 16-bit PCM");
      // A trailing partial frame is dropped: 10 bytes of stereo make 2 frames.
      const size_t frames = size / 2 / static_cast<size_t>(channels);
      wave.Samples.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
          sum += static_cast<int16_t>(u16(body + 2 * (f * static_cast<size_t>(channels) + c))) / 32768.0;
        // Averaging the channels, not adding them, keeps the mix within -1..1.
        wave.Samples[f] = sum / channels;
      }
      return wave;
    }
    // Chunks start on even offsets, so a body of 5 bytes is followed by one padding byte that its
    // size does not count.
    at = body + size + (size & 1);
  }
  fail("no data chunk");
  return wave;
}

}  // namespace loudness
