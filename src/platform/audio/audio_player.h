#pragma once
// Sound output through SDL2_mixer: the device, the samples and a fixed set of channels. The mixer runs in
// SDL's audio thread; the calls here only start, stop and steer channels. When no device can be opened
// (no audio driver, a broken device, missing files) the player stays closed and every call does nothing:
// the game plays on in silence.
//
// One-shots share a pool of voices. When all are busy, a new sound replaces the voice of the lowest
// priority that is not above its own (the oldest of those); a sound that finds none is dropped. Each sample
// has a number of voices it may use at once; a further start replaces its oldest voice. A replaced voice is
// never cut: it fades out over a few hundredths of a second on a channel of its own while the new sound
// starts (spare channels hold such tails). Stopping the run's or the menu's sounds fades them the same way.
// Pitch is a resampled copy of the sample, made at first use and kept. The loop (a rolling barrel) has a
// channel of its own, whose pitch and loudness glide to what is asked for.
//
// Every channel is mixed with headroom (SDL_mixer clips at full scale while it adds them up); the bus
// limiter (bus_limiter.h) gives it back with the player's volume and holds the mix's true peak under the
// same ceiling as every file's.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/bus_limiter.h"

struct Mix_Chunk;

struct AudioSample {
  std::string Name;  // files <Name>_1.wav .. <Name>_<Variants>.wav in the sound folder
  int Variants = 1;
  int Priority = 0;
  int MaxVoices = 1;
  bool Simulation = false;  // the run's: faded out as a group at its pause and end
  bool Menu = false;        // the menu's: faded out as a group when a level starts
};

struct AudioRequest {
  int Sample = 0;  // index into the samples given to Open
  int Variant = 0;
  float Volume = 1;  // 0..1
  float Pitch = 1;
};

class AudioPlayer {
 public:
  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the default device and loads every sample, and `loopSample`'s first variant as the loop. False,
  // with the reason in Error(), when that fails; the player is then silent.
  bool Open(const std::string& folder, const std::vector<AudioSample>& samples, int loopSample);
  bool IsOpen() const { return open_; }
  const std::string& Error() const { return error_; }

  void Play(const AudioRequest& request);
  void SetLoop(float volume, float pitch);
  // A pause fades the run's one-shots out (they do not come back: they are short); false does nothing.
  void PauseSimulation(bool paused);
  void StopSimulation();
  void StopMenu();
  void SetMasterVolume(float volume);  // 0..1

  // The mixer's callbacks: the loop's channel, every one-shot's channel, the mixed stream (public for the C
  // callbacks only; they run in the audio thread).
  void MixLoop(void* stream, int bytes);
  void MixVoice(int channel, void* stream, int bytes);
  void MixBus(void* stream, int bytes);

 private:
  struct Voice {
    int Sample = -1;
    int Priority = 0;
    unsigned long Order = 0;  // when it started, to find the oldest
  };
  // What the audio thread needs of a one-shot's channel: its gain, and whether and how fast it fades out.
  struct Channel {
    std::atomic<float> Gain{0};
    std::atomic<float> FadeStep{0};   // the share of the gain lost per frame; 0: not fading
    std::atomic<bool> Silent{false};  // faded all the way: its channel may be taken
    float Fade = 1;                   // the audio thread's own
  };
  Mix_Chunk* Pitched(int sample, int variant, float pitch);
  bool Live(int channel) const;
  int FreeChannel();
  void FadeOut(int channel, double seconds);
  void FadeOutWhere(bool simulation, bool menu, double seconds);
  void Close();

  bool open_ = false;
  std::string error_;
  std::vector<AudioSample> samples_;
  std::vector<std::vector<Mix_Chunk*>> chunks_;  // [sample][variant], as loaded
  // Resampled copies: (sample, variant, pitch step) -> their frames, which the chunk points into.
  struct PitchedCopy {
    std::vector<int16_t> Frames;
    Mix_Chunk* Chunk = nullptr;
  };
  std::map<std::tuple<int, int, int>, PitchedCopy> pitched_;
  std::vector<Voice> voices_;
  std::array<Channel, 17> channels_;  // the loop's and the pool's
  unsigned long order_ = 0;
  std::atomic<float> master_{1};
  BusLimiter limiter_;

  // The loop: its sample in the device format, and where the mixer thread reads it.
  std::vector<int16_t> loopFrames_;  // interleaved stereo
  Mix_Chunk* silence_ = nullptr;     // what the loop's channel plays under the effect
  std::vector<uint8_t> silenceBytes_;
  std::atomic<float> loopVolume_{0}, loopPitch_{1};
  float loopVolumeNow_ = 0, loopPitchNow_ = 1;  // the mixer thread's own
  double loopPosition_ = 0;
};
