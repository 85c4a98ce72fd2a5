#include "platform/audio/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace plat {
namespace {

constexpr int kChannels = 32;
// Overlapping one-shots beyond the pool grow it, up to this.
constexpr int kMaxChannels = 256;

struct MixerState {
  bool open = false;
  bool silent = false;
  bool paused = false;
  std::string driver;
  std::vector<uint64_t> owners;  // per channel: who started what it plays
  uint64_t musicOwner = 0;       // who started what the stream plays
  uint64_t nextOwner = 1;
};
MixerState g_mixer;

// Never destroyed: clips may be freed during static destruction.
std::vector<const AudioClip*>& Streams() {
  static auto* streams = new std::vector<const AudioClip*>;
  return *streams;
}

int ToMixVolume(float v) { return int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

bool ValidChannel(int ch) { return g_mixer.open && ch >= 0 && ch < int(g_mixer.owners.size()); }
bool IsMusic(int ch) { return g_mixer.open && ch == Audio::kMusicChannel; }
// A paused stream still plays.
bool MusicPlaying() { return Mix_PlayingMusic() != 0 || Mix_PausedMusic() != 0; }

// One attempt with the driver the hints name; false with `reason` set.
bool TryOpen(std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// A channel with nothing on it; the pool grows when every one is busy.
// Channels only become busy from the main thread, so it stays free.
int FreeChannel() {
  int n = int(g_mixer.owners.size());
  for (int ch = 0; ch < n; ++ch)
    if (!Mix_Playing(ch)) return ch;
  if (n >= kMaxChannels) return -1;
  int grown = Mix_AllocateChannels(std::min(kMaxChannels, std::max(kChannels, n * 2)));
  g_mixer.owners.resize(size_t(grown), 0);
  return grown > n ? n : -1;
}

}  // namespace

void Audio::Open(bool headless) {
  if (g_mixer.open) Close();
  // Headless runs are silent unless the user named a driver (the environment
  // wins over a normal hint).
  if (headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  std::string reason;
  bool ok = TryOpen(reason);
  if (!ok) {
    Log::Write("No sound device: " + reason + "; playing on in silence");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ok = TryOpen(reason);
    if (!ok) Log::Write("No audio at all: " + reason);
  }
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!ok) return;
  Mix_Init(MIX_INIT_OGG);
  g_mixer.open = true;
  g_mixer.paused = false;
  g_mixer.driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  g_mixer.owners.assign(size_t(Mix_AllocateChannels(kChannels)), 0);
}

void Audio::OpenSilent() {
  if (g_mixer.open) Close();
  g_mixer.silent = true;
}

bool Audio::silent() { return g_mixer.silent; }

void Audio::Close() {
  g_mixer.silent = false;
  if (!g_mixer.open) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (const AudioClip* clip : Streams()) clip->CloseStream();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_mixer.open = false;
  g_mixer.paused = false;
  g_mixer.driver.clear();
  g_mixer.owners.clear();
  g_mixer.musicOwner = 0;
}

void Audio::SetPaused(bool paused) {
  g_mixer.paused = paused;
  if (!g_mixer.open) return;
  if (paused) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

bool Audio::paused() { return g_mixer.paused; }
bool Audio::deviceOpen() { return g_mixer.open; }
std::string Audio::driverName() { return g_mixer.driver; }
int Audio::channelCount() { return int(g_mixer.owners.size()); }

bool Audio::ChannelPlaying(int ch) {
  if (IsMusic(ch)) return MusicPlaying();
  return ValidChannel(ch) && Mix_Playing(ch) != 0;
}
bool Audio::ChannelPaused(int ch) {
  if (IsMusic(ch)) return Mix_PausedMusic() != 0;
  return ValidChannel(ch) && Mix_Paused(ch) != 0;
}
float Audio::ChannelVolume(int ch) {
  if (IsMusic(ch)) return float(Mix_VolumeMusic(-1)) / float(MIX_MAX_VOLUME);
  return ValidChannel(ch) ? float(Mix_Volume(ch, -1)) / float(MIX_MAX_VOLUME) : 0.0f;
}
int Audio::playingChannels() { return g_mixer.open ? Mix_Playing(-1) + (MusicPlaying() ? 1 : 0) : 0; }

int Audio::Start(const AudioClip& clip, bool loop, float volume, uint64_t owner) {
  if (!g_mixer.open) return -1;
  if (clip.streamed()) {
    Mix_Music* music = clip.music();
    if (!music) return -1;
    // Volume first, so a muted source is silent from its first sample.
    Mix_VolumeMusic(ToMixVolume(volume));
    if (Mix_PlayMusic(music, loop ? -1 : 1) < 0) return -1;
    if (g_mixer.paused) Mix_PauseMusic();
    g_mixer.musicOwner = owner;
    return kMusicChannel;
  }
  if (!clip.chunk()) return -1;
  int ch = FreeChannel();
  if (ch < 0) return -1;
  // The volume is set before the start, so a muted source is silent from its
  // first sample.
  Mix_Volume(ch, ToMixVolume(volume));
  if (Mix_PlayChannel(ch, clip.chunk(), loop ? -1 : 0) < 0) return -1;
  if (g_mixer.paused) Mix_Pause(ch);
  g_mixer.owners[size_t(ch)] = owner;
  return ch;
}

bool Audio::Owns(int ch, uint64_t owner) {
  if (IsMusic(ch)) return g_mixer.musicOwner == owner && MusicPlaying();
  return ValidChannel(ch) && g_mixer.owners[size_t(ch)] == owner && Mix_Playing(ch) != 0;
}

void Audio::Halt(int ch) {
  if (IsMusic(ch)) {
    Mix_HaltMusic();
    g_mixer.musicOwner = 0;
    return;
  }
  if (!ValidChannel(ch)) return;
  Mix_HaltChannel(ch);
  g_mixer.owners[size_t(ch)] = 0;
}

void Audio::SetVolume(int ch, float volume) {
  if (IsMusic(ch)) Mix_VolumeMusic(ToMixVolume(volume));
  else if (ValidChannel(ch)) Mix_Volume(ch, ToMixVolume(volume));
}

uint64_t Audio::NewOwner() { return g_mixer.nextOwner++; }

void Audio::TrackStream(const AudioClip* clip) { Streams().push_back(clip); }
void Audio::UntrackStream(const AudioClip* clip) { std::erase(Streams(), clip); }

}  // namespace plat
