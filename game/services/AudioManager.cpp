/*
 * Plays music and effects through two audio channels and keeps each one's on/off switch in the
 * preference store. The first instance created becomes the shared one, which PlayEffect and
 * StopMusic act on. SetupMusicAndSound restores volumes and switches from the store; MusicAndSound
 * flips one switch and stores its new state. Muting and volume are separate, so turning a switch
 * off and on leaves the volume as it was.
 */
#include "game/services/AudioManager.h"

#include "game/services/Presentation.h"

#include "game/data/SaveKeys.h"
#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/World.h"
#include "platform/ui/UIImage.h"

using plat::Prefs;

AudioManager* AudioManager::audioManager = nullptr;
bool AudioManager::isSoundMute = false;

void AudioManager::Reflect(plat::ClassBuilder<AudioManager>& c) {
  c.Field("audioMan", &AudioManager::audioMan)
      .Field("audioMan1", &AudioManager::audioMan1)
      .Field("menuBg", &AudioManager::menuBg)
      .Field("gameBg", &AudioManager::gameBg)
      .Field("audioEff", &AudioManager::audioEff)
      .Field("KKeyMusic", &AudioManager::KKeyMusic)
      .Field("kKeySound", &AudioManager::kKeySound)
      .Field("isMusicMute", &AudioManager::isMusicMute)
      .Static("audioManager", &AudioManager::audioManager)
      .Static("isSoundMute", &AudioManager::isSoundMute)
      .Op("SetupMusicAndSound", &AudioManager::SetupMusicAndSound)
      .Op("MusicAndSound", &AudioManager::MusicAndSound);
}

// A later copy destroys its whole scene object and never touches the volumes; the first one sets
// them here, before any switch is restored.
void AudioManager::OnCreate() {
  if (!audioManager) {
    object()->KeepAcrossLoads();
    audioManager = this;
    ApplyVolumes();
  } else if (audioManager != this) {
    plat::Destroy(object());
  }
}

// A duplicate removed by OnCreate comes through here too, so the pointer is cleared only by the
// instance it names.
void AudioManager::OnDestroy() {
  if (audioManager == this) audioManager = nullptr;
}

namespace {
// A switch's look: index 0 on, 1 off.
void ShowSwitch(plat::UIImage* const* button, const std::vector<plat::Sprite*>* looks, size_t index) {
  // The button is given as the address of its owner's field, so both the address and the image in
  // it can be null. A missing look leaves the sprite as it was.
  if (button && *button && looks && index < looks->size()) (*button)->SetSprite((*looks)[index]);
}
}  // namespace

void AudioManager::MusicOn() {
  isMusicMute = false;
  if (audioMan) audioMan->SetMute(false);
  ShowSwitch(switches.musicBtn, switches.musicSpr, 0);
  // The flag and the button change even without a channel; with one, turning music on sets the
  // menu clip again and plays it looped.
  if (!audioMan) return;
  audioMan->SetClip(menuBg);
  audioMan->SetLoop(true);
  audioMan->Play();
}

void AudioManager::MusicOff() {
  isMusicMute = true;
  if (audioMan) audioMan->SetMute(true);
  ShowSwitch(switches.musicBtn, switches.musicSpr, 1);
}

void AudioManager::SoundOn() {
  isSoundMute = false;
  if (audioMan1) audioMan1->SetMute(false);
  ShowSwitch(switches.soundBtn, switches.soundSpr, 0);
}

void AudioManager::SoundOff() {
  isSoundMute = true;
  if (audioMan1) audioMan1->SetMute(true);
  ShowSwitch(switches.soundBtn, switches.soundSpr, 1);
}

int AudioManager::StoredVolume(const char* key) {
  // A volume that was never stored counts as full.
  const int v = Prefs::GetInt(key, 100);
  if (v >= 0 && v <= 100) return v;
  plat::Log::Write(std::string("Stored ") + key + " " + std::to_string(v) + " is out of 0..100; using " +
                   (v < 0 ? "0" : "100"));
  return std::clamp(v, 0, 100);
}

void AudioManager::ApplyVolumes() {
  if (audioMan) audioMan->SetVolume(float(StoredVolume(SaveKeys::kMusicVolume)) / 100.0f);
  if (audioMan1) audioMan1->SetVolume(float(StoredVolume(SaveKeys::kSoundVolume)) / 100.0f);
}

void AudioManager::SetupMusicAndSound() {
  ApplyVolumes();
  if (Prefs::GetInt(KKeyMusic, 1) == 1)
    MusicOn();
  else
    MusicOff();
  // A switch that was never stored counts as on, and only the sound switch writes that default
  // back.
  if (Prefs::GetInt(kKeySound, 1) == 1) {
    SoundOn();
    Prefs::SetInt(kKeySound, 1);
  } else {
    SoundOff();
  }
}

// Type 1 flips the sound and type 0 the music; other values do nothing. The store holds 1 for on
// and 0 for off.
void AudioManager::MusicAndSound(int type) {
  if (type == 1) {
    if (isSoundMute) {
      SoundOn();
      Prefs::SetInt(kKeySound, 1);
    } else {
      SoundOff();
      Prefs::SetInt(kKeySound, 0);
    }
  } else if (type == 0) {
    if (isMusicMute) {
      MusicOn();
      Prefs::SetInt(KKeyMusic, 1);
    } else {
      MusicOff();
      Prefs::SetInt(KKeyMusic, 0);
    }
  }
}

void AudioManager::PlayEffect(Effect slot) {
  // Indexed by Effect, so the order must follow the enum.
  static const char* const kNames[] = {"carrot", "cup", "check point", "death", "finish and game over"};
  AudioManager* a = audioManager;
  const size_t k = size_t(slot);
  if (!a || !a->audioMan1 || k >= a->audioEff.size() || !a->audioEff[k]) {
    Presentation::Missing(std::string("The ") + kNames[k] + " sound (effect slot " + std::to_string(k) + ")");
    return;
  }
  a->audioMan1->PlayOneShot(a->audioEff[k]);
}

void AudioManager::StopMusic() {
  if (audioManager && audioManager->audioMan) audioManager->audioMan->Stop();
  else Presentation::Missing("The music channel");
}

PLAT_REGISTER(AudioManager);
