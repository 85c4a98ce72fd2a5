#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

class AudioClip;

// Plays clips from a scene object: one clip of its own at a time (`Play`),
// plus any number of overlapping one-shots. Mute and volume apply to all of
// them at once; muting never stops anything, so a muted source keeps its
// clips running silently and unmuting makes them heard where they are.
// Switching the source off or destroying its object stops its sounds.
class AudioSource : public Component {
 public:
  static void Reflect(ClassBuilder<AudioSource>& c);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Starts the clip from its beginning on this source's channel, replacing
  // what that channel played. Does nothing without a clip or while the source
  // is switched off or hidden. `loop` is read here: changing it later applies
  // from the next Play.
  void Play();
  // Stops the source's clip and its one-shots.
  void Stop();
  // Plays a clip once on a free channel, overlapping whatever plays already
  // (music: once on the stream, replacing what it played).
  void PlayOneShot(AudioClip* clip);

  // The source's own clip is playing (while globally paused too).
  bool isPlaying() const;
  // Channels playing for this source: its clip's first, then its one-shots.
  std::vector<int> channels() const;
  int channel() const;  // the own clip's channel while it plays, else -1

  AudioClip* clip() const { return clip_; }
  // A different clip stops the one playing; Play starts the new one.
  void SetClip(AudioClip* c);
  bool loop() const { return loop_; }
  void SetLoop(bool on) { loop_ = on; }
  bool mute() const { return mute_; }
  void SetMute(bool on);
  float volume() const { return volume_; }
  void SetVolume(float v);
  bool playOnStart() const { return playOnStart_; }
  void SetPlayOnStart(bool on) { playOnStart_ = on; }

  // Engine side, once a frame: applies a volume or mute changed by data or
  // scripts to the running channels (and then forgets finished one-shots).
  void Sync();

 private:
  float EffectiveVolume() const;
  bool CanPlay() const;

  AudioClip* clip_ = nullptr;
  bool loop_ = false;
  bool mute_ = false;
  float volume_ = 1;
  bool playOnStart_ = false;

  uint64_t owner_ = Audio::NewOwner();
  int channel_ = -1;
  // Play was asked of music whose file is still on its way (a page's asset
  // pack): it starts when the file is in.
  bool playWhenIn_ = false;
  std::vector<int> oneShots_;
  float syncedVolume_ = -1;  // the volume the playing channels were last given
};

}  // namespace plat
