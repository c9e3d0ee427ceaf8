// SDL2_mixer behind the player: device, samples, the channel pool with priorities, pitched copies, the loop.
#include "platform/audio/audio_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int Frequency = 22050;  // the samples' own rate: nothing to convert
constexpr int PoolVoices = 10;    // one-shots sounding at once
constexpr int PoolChannels = 16;  // and the tails of replaced ones fading out
constexpr int LoopChannel = 0;    // reserved, outside the pool
constexpr int PitchStepsPerOctave = 48;
constexpr double LoopGlideSeconds = 0.06;
// Every channel is mixed this much below its level, so that SDL_mixer's sum stays under full scale; the bus
// gives it back.
constexpr float Headroom = 0.25f;             // -12 dB
constexpr double BusCeiling = 0.841;          // -1.5 dBTP: the card's resampler finds a little more
constexpr double ReplacedFadeSeconds = 0.08;  // a voice replaced by a new one (a creak's cross-fade)
constexpr double StopFadeSeconds = 0.03;      // the run's sounds at its pause and end
constexpr double MenuFadeSeconds = 0.3;       // the menu's thunder as a level starts

void LoopEffect(int, void* stream, int bytes, void* player) {
  static_cast<AudioPlayer*>(player)->MixLoop(stream, bytes);
}

void VoiceEffect(int channel, void* stream, int bytes, void* player) {
  static_cast<AudioPlayer*>(player)->MixVoice(channel, stream, bytes);
}

void BusEffect(void* player, Uint8* stream, int bytes) {
  static_cast<AudioPlayer*>(player)->MixBus(stream, bytes);
}

int16_t Sample16(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

AudioPlayer::AudioPlayer() : limiter_(BusCeiling, Frequency) {}

AudioPlayer::~AudioPlayer() {
  Close();
}

bool AudioPlayer::Open(const std::string& folder, const std::vector<AudioSample>& samples, int loopSample) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("no audio driver (") + SDL_GetError() + ")";
    return false;
  }
  // No format changes allowed: SDL converts, so the loop's effect always sees 16-bit stereo at our rate.
  if (Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error_ = std::string("the audio device cannot be opened (") + Mix_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  open_ = true;
  Mix_AllocateChannels(PoolChannels + 1);
  Mix_ReserveChannels(1);
  voices_.assign(PoolChannels + 1, Voice{});
  Mix_SetPostMix(BusEffect, this);
  samples_ = samples;
  for (const AudioSample& sample : samples_) {
    std::vector<Mix_Chunk*>& variants = chunks_.emplace_back();
    for (int v = 1; v <= sample.Variants; ++v) {
      const std::string path = folder + "/" + sample.Name + "_" + std::to_string(v) + ".wav";
      Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
      if (chunk == nullptr) {
        error_ = "cannot load " + path + " (" + Mix_GetError() + ")";
        Close();
        return false;
      }
      variants.push_back(chunk);
    }
  }
  if (loopSample >= 0 && loopSample < static_cast<int>(chunks_.size())) {
    const Mix_Chunk* loop = chunks_[loopSample][0];
    loopFrames_.assign(reinterpret_cast<const int16_t*>(loop->abuf),
                       reinterpret_cast<const int16_t*>(loop->abuf) + loop->alen / 2);
    silenceBytes_.assign(4096, 0);
    silence_ = Mix_QuickLoad_RAW(silenceBytes_.data(), static_cast<Uint32>(silenceBytes_.size()));
    if (silence_ && loopFrames_.size() >= 4) {
      Mix_RegisterEffect(LoopChannel, LoopEffect, nullptr, this);
      Mix_PlayChannel(LoopChannel, silence_, -1);
    }
  }
  return true;
}

void AudioPlayer::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  for (int ch = LoopChannel; ch <= PoolChannels; ++ch) Mix_UnregisterAllEffects(ch);
  for (auto& [key, copy] : pitched_) Mix_FreeChunk(copy.Chunk);
  pitched_.clear();
  for (auto& variants : chunks_)
    for (Mix_Chunk* chunk : variants) Mix_FreeChunk(chunk);
  chunks_.clear();
  if (silence_) Mix_FreeChunk(silence_);
  silence_ = nullptr;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

Mix_Chunk* AudioPlayer::Pitched(int sample, int variant, float pitch) {
  Mix_Chunk* base = chunks_[sample][variant];
  const int step =
      static_cast<int>(std::lround(std::log2(std::clamp(pitch, 0.25f, 4.0f)) * PitchStepsPerOctave));
  if (step == 0) return base;
  const auto key = std::make_tuple(sample, variant, step);
  if (auto found = pitched_.find(key); found != pitched_.end()) return found->second.Chunk;

  // Linear resampling of the stereo frames: a higher pitch reads faster and ends sooner.
  const double rate = std::exp2(static_cast<double>(step) / PitchStepsPerOctave);
  const auto* in = reinterpret_cast<const int16_t*>(base->abuf);
  const size_t inFrames = base->alen / 4;
  if (inFrames < 2) return base;
  const size_t outFrames = static_cast<size_t>((inFrames - 1) / rate);
  PitchedCopy& copy = pitched_[key];
  copy.Frames.resize(outFrames * 2);
  for (size_t i = 0; i < outFrames; ++i) {
    const double at = i * rate;
    const size_t j = static_cast<size_t>(at);
    const double f = at - j;
    for (int c = 0; c < 2; ++c)
      copy.Frames[2 * i + c] = Sample16(in[2 * j + c] * (1 - f) + in[2 * (j + 1) + c] * f);
  }
  copy.Chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(copy.Frames.data()),
                                 static_cast<Uint32>(copy.Frames.size() * 2));
  if (copy.Chunk == nullptr) {
    pitched_.erase(key);
    return base;
  }
  return copy.Chunk;
}

bool AudioPlayer::Live(int channel) const {
  return Mix_Playing(channel) && channels_[channel].FadeStep.load() == 0;
}

// A channel for a new sound: one that is quiet, else the tail that has faded longest.
int AudioPlayer::FreeChannel() {
  int oldestTail = -1;
  for (int ch = LoopChannel + 1; ch <= PoolChannels; ++ch) {
    if (!Mix_Playing(ch) || channels_[ch].Silent.load()) return ch;
    if (!Live(ch) && (oldestTail < 0 || voices_[ch].Order < voices_[oldestTail].Order)) oldestTail = ch;
  }
  return oldestTail;
}

void AudioPlayer::FadeOut(int channel, double seconds) {
  channels_[channel].FadeStep.store(static_cast<float>(1 / (seconds * Frequency)));
}

void AudioPlayer::FadeOutWhere(bool simulation, bool menu, double seconds) {
  if (!open_) return;
  for (int ch = LoopChannel + 1; ch <= PoolChannels; ++ch) {
    const Voice& v = voices_[ch];
    if (v.Sample < 0 || !Live(ch)) continue;
    if ((simulation && samples_[v.Sample].Simulation) || (menu && samples_[v.Sample].Menu))
      FadeOut(ch, seconds);
  }
}

void AudioPlayer::Play(const AudioRequest& r) {
  if (!open_ || r.Sample < 0 || r.Sample >= static_cast<int>(chunks_.size()) || r.Variant < 0 ||
      r.Variant >= static_cast<int>(chunks_[r.Sample].size()) || !(r.Volume > 0))
    return;
  const int priority = samples_[r.Sample].Priority;
  int live = 0, owned = 0, oldestOwn = -1, weakest = -1;
  for (int ch = LoopChannel + 1; ch <= PoolChannels; ++ch) {
    if (!Live(ch)) continue;
    const Voice& v = voices_[ch];
    live += 1;
    if (v.Sample == r.Sample) {
      owned += 1;
      if (oldestOwn < 0 || v.Order < voices_[oldestOwn].Order) oldestOwn = ch;
    }
    if (v.Priority <= priority &&
        (weakest < 0 || v.Priority < voices_[weakest].Priority ||
         (v.Priority == voices_[weakest].Priority && v.Order < voices_[weakest].Order)))
      weakest = ch;
  }
  int replaced = -1;
  if (owned >= samples_[r.Sample].MaxVoices)
    replaced = oldestOwn;
  else if (live >= PoolVoices)
    replaced = weakest;
  if (live >= PoolVoices && replaced < 0) return;  // everything sounding matters more
  if (replaced >= 0) FadeOut(replaced, ReplacedFadeSeconds);
  const int channel = FreeChannel();
  if (channel < 0) return;
  // The channel is quiet (or the faintest tail): its effects go with it, and the new sound's gain and fade
  // are in place before it plays.
  Mix_HaltChannel(channel);
  Mix_UnregisterAllEffects(channel);
  Channel& c = channels_[channel];
  c.Gain.store(std::min(1.0f, r.Volume) * Headroom);
  c.FadeStep.store(0);
  c.Silent.store(false);
  Mix_Volume(channel, MIX_MAX_VOLUME);
  if (Mix_RegisterEffect(channel, VoiceEffect, nullptr, this) == 0) return;
  if (Mix_PlayChannel(channel, Pitched(r.Sample, r.Variant, r.Pitch), 0) < 0) return;
  voices_[channel] = Voice{r.Sample, priority, ++order_};
}

void AudioPlayer::SetLoop(float volume, float pitch) {
  loopVolume_.store(std::clamp(volume, 0.0f, 1.0f));
  loopPitch_.store(std::clamp(pitch, 0.25f, 4.0f));
}

void AudioPlayer::PauseSimulation(bool paused) {
  if (paused) FadeOutWhere(true, false, StopFadeSeconds);
}

void AudioPlayer::StopSimulation() {
  FadeOutWhere(true, false, StopFadeSeconds);
}

void AudioPlayer::StopMenu() {
  FadeOutWhere(false, true, MenuFadeSeconds);
}

void AudioPlayer::SetMasterVolume(float volume) {
  master_.store(std::clamp(volume, 0.0f, 1.0f));
}

// Runs in the audio thread: a one-shot's channel at its gain, fading out once asked to, never in a step.
void AudioPlayer::MixVoice(int channel, void* stream, int bytes) {
  if (channel <= LoopChannel || channel > PoolChannels) return;
  Channel& c = channels_[channel];
  auto* out = static_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  const float gain = c.Gain.load(), step = c.FadeStep.load();
  if (step == 0) c.Fade = 1;
  for (size_t i = 0; i < frames; ++i) {
    c.Fade = std::max(0.0f, c.Fade - step);
    for (int k = 0; k < 2; ++k) out[2 * i + k] = Sample16(out[2 * i + k] * gain * c.Fade);
  }
  if (c.Fade <= 0) c.Silent.store(true);
}

// Runs in the audio thread: the mixed stream, its headroom given back at the player's volume and limited.
void AudioPlayer::MixBus(void* stream, int bytes) {
  limiter_.Process(static_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 4, master_.load() / Headroom);
}

// Runs in the audio thread: writes the loop over the silence its channel plays, reading the sample at the
// pitch's rate and gliding to the asked loudness and pitch, so changes never click.
void AudioPlayer::MixLoop(void* stream, int bytes) {
  auto* out = static_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / 4;
  const size_t loopFrames = loopFrames_.size() / 2;
  const float volume = loopVolume_.load(), pitch = loopPitch_.load();
  const float glide = static_cast<float>(1.0 / (LoopGlideSeconds * Frequency));
  for (size_t i = 0; i < frames; ++i) {
    loopVolumeNow_ += (volume - loopVolumeNow_) * glide;
    loopPitchNow_ += (pitch - loopPitchNow_) * glide;
    if (loopVolumeNow_ < 1e-4f) {
      out[2 * i] = out[2 * i + 1] = 0;
      continue;
    }
    const size_t j = static_cast<size_t>(loopPosition_);
    const size_t k = (j + 1) % loopFrames;
    const double f = loopPosition_ - j;
    for (int c = 0; c < 2; ++c)
      out[2 * i + c] = Sample16((loopFrames_[2 * j + c] * (1 - f) + loopFrames_[2 * k + c] * f) *
                                loopVolumeNow_ * Headroom);
    loopPosition_ += loopPitchNow_;
    while (loopPosition_ >= loopFrames) loopPosition_ -= loopFrames;
  }
}
