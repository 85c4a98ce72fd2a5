#pragma once
#include <string>
#include <vector>

#include "game/data/SaveKeys.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class AudioSource;
class AudioClip;
}  // namespace plat

// Owns the music and effects channels, their clips and the two on/off
// settings. The first instance survives scene loads; later copies remove
// themselves when created.
class AudioManager : public plat::Behaviour {
 public:
  plat::AudioSource* audioMan = nullptr;   // music
  plat::AudioSource* audioMan1 = nullptr;  // effects
  plat::AudioClip* menuBg = nullptr;
  std::vector<plat::AudioClip*> gameBg;    // one per level
  std::vector<plat::AudioClip*> audioEff;  // effect slots: carrot, cup, check point, death, game over/finish
  std::string KKeyMusic = SaveKeys::kMusic;
  std::string kKeySound = SaveKeys::kSound;
  bool isMusicMute = false;
  static AudioManager* audioManager;
  static bool isSoundMute;

  static void Reflect(plat::ClassBuilder<AudioManager>& c);
  void OnCreate() override;
  void OnDestroy() override;

  void SetupMusicAndSound();
  void MusicAndSound(int type);
  // The stored music and effects volumes (0-100) onto the two channels; the
  // on/off switches still mute on top of them.
  void ApplyVolumes();

 private:
  void MusicOn();
  void MusicOff();
  void SoundOn();
  void SoundOff();
};
