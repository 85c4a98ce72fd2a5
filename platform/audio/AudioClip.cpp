#include "platform/audio/AudioClip.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <memory>

#include "platform/audio/Audio.h"

namespace plat {

// Freeing after the mixer closed is fine: the chunk then only owns its buffer.
AudioClip::~AudioClip() { Mix_FreeChunk(chunk_); }

namespace {
const bool kAudioClipLoader = AssetLibrary::RegisterLoader<AudioClip>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("audio/" + name, {".ogg", ".wav"});
      if (path.empty()) {
        error = "no audio file audio/" + name + ".ogg or .wav";
        return nullptr;
      }
      if (!Audio::deviceOpen()) {
        error = "the mixer is not open";
        return nullptr;
      }
      SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
      if (!rw) {
        error = "cannot read " + path;
        return nullptr;
      }
      Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
      if (!chunk) {
        error = path + ": " + Mix_GetError();
        return nullptr;
      }
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      double frameBytes = double(SDL_AUDIO_BITSIZE(format) / 8) * channels;
      float seconds = freq > 0 && frameBytes > 0 ? float(chunk->alen / frameBytes / freq) : 0.0f;
      return std::make_unique<AudioClip>(chunk, seconds);
    });
}  // namespace

}  // namespace plat
