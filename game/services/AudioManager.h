#pragma once
#include <string>
#include <vector>

#include "game/data/SaveKeys.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class AudioSource;
class AudioClip;
class Sprite;
class UIImage;
}  // namespace plat

// The music and effects switches on screen (the main menu's buttons, each
// with its looks: 0 on, 1 off), as the fields of their owner, so a field
// bound or set later is the one used.
struct AudioSwitches {
  const void* owner = nullptr;
  plat::UIImage* const* musicBtn = nullptr;
  const std::vector<plat::Sprite*>* musicSpr = nullptr;
  plat::UIImage* const* soundBtn = nullptr;
  const std::vector<plat::Sprite*>* soundSpr = nullptr;
};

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
  // The switches on screen, if any: the main menu sets its own here while it
  // exists.
  static inline AudioSwitches switches;
  static bool isSoundMute;

  // The effect slots of `audioEff`.
  enum Effect { kCarrot = 0, kCup = 1, kCheckPoint = 2, kDeath = 3, kEnd = 4 };
  // One effect on the effects channel; without the service, the channel or
  // the slot's clip, nothing plays and one line says so.
  static void PlayEffect(Effect slot);
  // Stops the music channel (the finish and the game over).
  static void StopMusic();

  static void Reflect(plat::ClassBuilder<AudioManager>& c);
  void OnCreate() override;
  void OnDestroy() override;

  void SetupMusicAndSound();
  void MusicAndSound(int type);
  // The stored music and effects volumes (0-100) onto the two channels; the
  // on/off switches still mute on top of them.
  void ApplyVolumes();
  // A stored volume ("musicVolume", "soundVolume"), 0-100; out of range is
  // clamped with a log line.
  static int StoredVolume(const char* key);

 private:
  void MusicOn();
  void MusicOff();
  void SoundOn();
  void SoundOff();
};
