#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/scene/SceneObject.h"

namespace plat {

PLAT_REGISTER(AudioSource);

void AudioSource::Reflect(ClassBuilder<AudioSource>& c) {
  c.Field("clip", &AudioSource::clip_)
      .Field("loop", &AudioSource::loop_)
      .Field("mute", &AudioSource::mute_)
      .Field("volume", &AudioSource::volume_)
      .Field("playOnStart", &AudioSource::playOnStart_);
}

float AudioSource::EffectiveVolume() const { return mute_ ? 0.0f : std::clamp(volume_, 0.0f, 1.0f); }

// Not isActiveAndEnabled: a behaviour created earlier in the same scene may
// start the music before this component's own creation hook ran.
bool AudioSource::CanPlay() const { return enabled() && object() && object()->activeInHierarchy() && !object()->destroyed(); }

void AudioSource::OnEnable() {
  if (playOnStart_) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Play() {
  if (channel_ >= 0 && Audio::Owns(channel_, owner_)) Audio::Halt(channel_);
  channel_ = -1;
  playWhenIn_ = false;
  if (!clip_ || !CanPlay()) return;
  channel_ = Audio::Start(*clip_, loop_, EffectiveVolume(), owner_);
  playWhenIn_ = channel_ < 0 && clip_->waiting();
}

void AudioSource::Stop() {
  if (channel_ >= 0 && Audio::Owns(channel_, owner_)) Audio::Halt(channel_);
  channel_ = -1;
  playWhenIn_ = false;
  for (int ch : oneShots_)
    if (Audio::Owns(ch, owner_)) Audio::Halt(ch);
  oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClip* c) {
  if (!c || !CanPlay()) return;
  // Forget finished ones first, so a long run of effects keeps the list short.
  std::erase_if(oneShots_, [this](int ch) { return !Audio::Owns(ch, owner_); });
  int ch = Audio::Start(*c, false, EffectiveVolume(), owner_);
  if (ch < 0) return;
  // Music as a one-shot takes over the one stream, the own clip's too.
  if (ch == Audio::kMusicChannel) {
    if (channel_ == ch) channel_ = -1;
    std::erase(oneShots_, ch);
  }
  oneShots_.push_back(ch);
}

bool AudioSource::isPlaying() const { return channel_ >= 0 && Audio::Owns(channel_, owner_); }

std::vector<int> AudioSource::channels() const {
  std::vector<int> out;
  if (isPlaying()) out.push_back(channel_);
  for (int ch : oneShots_)
    if (Audio::Owns(ch, owner_)) out.push_back(ch);
  return out;
}

int AudioSource::channel() const { return isPlaying() ? channel_ : -1; }

void AudioSource::SetClip(AudioClip* c) {
  if (c == clip_) return;
  if (channel_ >= 0 && Audio::Owns(channel_, owner_)) Audio::Halt(channel_);
  channel_ = -1;
  playWhenIn_ = false;
  clip_ = c;
}

void AudioSource::SetMute(bool on) {
  mute_ = on;
  Sync();
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  Sync();
}

void AudioSource::Sync() {
  if (playWhenIn_ && clip_ && !clip_->waiting()) Play();
  // Channels take the volume they start with; only a change needs the mixer
  // (every call to it locks the mixing thread out).
  const float v = EffectiveVolume();
  if (v == syncedVolume_) return;
  syncedVolume_ = v;
  if (isPlaying()) Audio::SetVolume(channel_, v);
  std::erase_if(oneShots_, [this](int ch) { return !Audio::Owns(ch, owner_); });
  for (int ch : oneShots_) Audio::SetVolume(ch, v);
}

}  // namespace plat
