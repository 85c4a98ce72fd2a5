#pragma once
#include <string>

#include "platform/scene/Assets.h"

struct Mix_Chunk;

namespace plat {

// A sound decoded into memory: assets/audio/<name>.ogg or .wav ("music/menu",
// "sfx/carrot"). Decoded to the mixer's output format, so clips load only
// while the mixer is open (the audio system opens it before any scene).
class AudioClip : public Asset {
 public:
  AudioClip(Mix_Chunk* chunk, float seconds) : chunk_(chunk), length_(seconds) {}
  ~AudioClip() override;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  float length() const { return length_; }  // seconds
  Mix_Chunk* chunk() const { return chunk_; }

 private:
  Mix_Chunk* chunk_;
  float length_;
};

}  // namespace plat
