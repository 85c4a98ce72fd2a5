#include "game/services/AudioManager.h"

#include "game/data/SaveKeys.h"
#include "game/menu/Menu1.h"
#include "game/ui/SettingsPanel.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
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

void AudioManager::OnCreate() {
  if (!audioManager) {
    object()->KeepAcrossLoads();
    audioManager = this;
    ApplyVolumes();
  } else if (audioManager != this) {
    plat::Destroy(object());
  }
}

void AudioManager::OnDestroy() {
  if (audioManager == this) audioManager = nullptr;
}

namespace {
// The menu's button look: index 0 on, 1 off.
void SetLook(plat::UIImage* button, const std::vector<plat::Sprite*>& looks, size_t index) {
  if (button && index < looks.size()) button->SetSprite(looks[index]);
}
}  // namespace

void AudioManager::MusicOn() {
  isMusicMute = false;
  if (audioMan) audioMan->SetMute(false);
  if (Menu1* m = Menu1::_mainmenu) SetLook(m->musicBtn, m->musicSpr, 0);
  if (!audioMan) return;
  audioMan->SetClip(menuBg);
  audioMan->SetLoop(true);
  audioMan->Play();
}

void AudioManager::MusicOff() {
  isMusicMute = true;
  if (audioMan) audioMan->SetMute(true);
  if (Menu1* m = Menu1::_mainmenu) SetLook(m->musicBtn, m->musicSpr, 1);
}

void AudioManager::SoundOn() {
  isSoundMute = false;
  if (audioMan1) audioMan1->SetMute(false);
  if (Menu1* m = Menu1::_mainmenu) SetLook(m->soundBtn, m->soundSpr, 0);
}

void AudioManager::SoundOff() {
  isSoundMute = true;
  if (audioMan1) audioMan1->SetMute(true);
  if (Menu1* m = Menu1::_mainmenu) SetLook(m->soundBtn, m->soundSpr, 1);
}

void AudioManager::ApplyVolumes() {
  if (audioMan) audioMan->SetVolume(float(SettingsPanel::StoredVolume(SaveKeys::kMusicVolume)) / 100.0f);
  if (audioMan1) audioMan1->SetVolume(float(SettingsPanel::StoredVolume(SaveKeys::kSoundVolume)) / 100.0f);
}

void AudioManager::SetupMusicAndSound() {
  ApplyVolumes();
  if (Prefs::GetInt(KKeyMusic, 1) == 1)
    MusicOn();
  else
    MusicOff();
  if (Prefs::GetInt(kKeySound, 1) == 1) {
    SoundOn();
    Prefs::SetInt(kKeySound, 1);
  } else {
    SoundOff();
  }
}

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

PLAT_REGISTER(AudioManager);
