#pragma once
#include <memory>
#include <string>

#include "platform/scene/Assets.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace plat {

// A sound: assets/audio/<name>.ogg or .wav ("music/menu", "sfx/carrot").
// Everything under "music/" is music: it streams from its file as it plays,
// one music stream at a time, and is never decoded whole. Everything else is
// an effect, decoded into memory in the mixer's output format. Either kind
// loads only while the mixer is open (the audio system opens it before any
// scene).
class AudioClip : public Asset {
 public:
  // An effect, decoded.
  AudioClip(Mix_Chunk* chunk, float seconds) : chunk_(chunk), length_(seconds) {}
  // Music, streamed from `path`; `music` is the stream already opened there.
  AudioClip(std::string path, _Mix_Music* music, float seconds);
  // Music whose file comes with an asset pack still on its way: it opens
  // once the pack is in (its length is not known before).
  static std::unique_ptr<AudioClip> Awaiting(std::string path, std::string pack);
  ~AudioClip() override;
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  static bool IsMusicName(const std::string& name) { return name.rfind("music/", 0) == 0; }

  float length() const { return length_; }  // seconds
  bool streamed() const { return !path_.empty(); }
  Mix_Chunk* chunk() const { return chunk_; }  // effects only
  // The clip's stream, opened again if the mixer was closed since; null when
  // it cannot be (or for an effect).
  _Mix_Music* music() const;
  // Its file has not arrived yet (see Awaiting).
  bool waiting() const;
  // It will soon be played: a file still on its way is fetched first.
  void Prefetch() const { AssetPacks::Want(waiting() ? pack_ : std::string()); }

  // Engine side: the mixer closes; an open stream must not outlive it.
  void CloseStream() const;

 private:
  Mix_Chunk* chunk_ = nullptr;
  std::string path_;
  std::string pack_;  // the asset pack bringing the file, until it is in
  mutable _Mix_Music* music_ = nullptr;
  mutable bool reopenFailed_ = false;  // logged once, not at every Play
  float length_;
};

}  // namespace plat
