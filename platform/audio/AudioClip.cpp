#include "platform/audio/AudioClip.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <memory>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace plat {

// The path is also what marks the clip as streamed, so it must not be empty.
AudioClip::AudioClip(std::string path, Mix_Music* music, float seconds)
    : path_(std::move(path)), music_(music), length_(seconds) {
  Audio::TrackStream(this);
}

// Freeing a chunk after the mixer closed is fine: it then only owns its
// buffer. A stream was already closed with the mixer.
AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
  if (streamed()) {
    CloseStream();
    Audio::UntrackStream(this);
  }
}

std::unique_ptr<AudioClip> AudioClip::Awaiting(std::string path, std::string pack) {
  auto clip = std::make_unique<AudioClip>(std::move(path), nullptr, 0.0f);
  clip->pack_ = std::move(pack);
  return clip;
}

bool AudioClip::waiting() const { return !pack_.empty() && !AssetPacks::Arrived(pack_); }

Mix_Music* AudioClip::music() const {
  if (!music_ && streamed() && !reopenFailed_ && Audio::deviceOpen() && !waiting()) {
    music_ = Mix_LoadMUS(path_.c_str());
    reopenFailed_ = !music_;
    if (!music_) Log::Write("Cannot open the music stream " + path_ + ": " + Mix_GetError());
  }
  return music_;
}

void AudioClip::CloseStream() const {
  if (!music_) return;
  Mix_FreeMusic(music_);
  music_ = nullptr;
}

namespace {

std::unique_ptr<Asset> LoadStream(const std::string& path, std::string& error) {
  // Opening reads only the headers; the samples are decoded as they play.
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) {
    error = path + ": " + Mix_GetError();
    return nullptr;
  }
  // A negative duration means SDL_mixer cannot tell; it is stored as 0.
  double seconds = Mix_MusicDuration(music);
  return std::make_unique<AudioClip>(path, music, seconds > 0 ? float(seconds) : 0.0f);
}

std::unique_ptr<Asset> LoadDecoded(const std::string& path, std::string& error) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    error = "cannot read " + path;
    return nullptr;
  }
  // The 1 hands rw over to SDL_mixer, which closes it on failure too.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
  if (!chunk) {
    error = path + ": " + Mix_GetError();
    return nullptr;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  // alen counts bytes after conversion to the output format, so the mixer's spec applies, not the
  // file's: at 44100 Hz in 16-bit stereo a frame is 4 bytes, and 176400 bytes last 1 second.
  double frameBytes = double(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  float seconds = freq > 0 && frameBytes > 0 ? float(chunk->alen / frameBytes / freq) : 0.0f;
  return std::make_unique<AudioClip>(chunk, seconds);
}

const bool kAudioClipLoader = AssetLibrary::RegisterLoader<AudioClip>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("audio/" + name, {".ogg", ".wav"});
      // A page fetches the level music after its title: the clip opens when it is in.
      if (std::string later = lib.AwaitedFile("audio/" + name, {".ogg", ".wav"});
          path.empty() && !later.empty() && AudioClip::IsMusicName(name) && Audio::deviceOpen())
        return AudioClip::Awaiting(lib.PathOf(later), AssetPacks::Awaited(later));
      if (path.empty()) {
        error = "no audio file audio/" + name + ".ogg or .wav";
        return nullptr;
      }
      // Nothing in a run depends on a sound but what is heard.
      if (Audio::silent()) return std::make_unique<AudioClip>(nullptr, 0.0f);
      if (!Audio::deviceOpen()) {
        error = "the mixer is not open";
        return nullptr;
      }
      return AudioClip::IsMusicName(name) ? LoadStream(path, error) : LoadDecoded(path, error);
    });

}  // namespace

}  // namespace plat
