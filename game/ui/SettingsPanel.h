#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Input.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class UIText;
}  // namespace plat

// The settings panel of the main menu's title panel and of the gameplay
// gear: music and effects volume (0-100 in steps of 10), full screen, the
// on-screen run controls shown or hidden, the key bindings, and on a page of
// its own the assist and comfort settings. Every value
// lives in the store and is applied when it changes; the panel only shows
// them. Open stops game time and Close gives back the scale it found.
class SettingsPanel : public plat::Behaviour {
 public:
  plat::SceneObject* panel = nullptr;
  plat::UIText* musicValue = nullptr;
  plat::UIText* soundValue = nullptr;
  plat::UIText* fullScreenValue = nullptr;
  plat::UIText* controlsValue = nullptr;
  plat::UIText* ghostValue = nullptr;
  plat::UIText* hint = nullptr;
  // One per action and slot, action by action (Controls' order).
  std::vector<plat::UIText*> keyTexts;
  std::vector<plat::SceneObject*> keyboardOnly;  // shown once a keyboard has been used
  // The key grid: on the first page, or in the roomy layout (plat::Roomy)
  // a page of its own that the first page's "Keys" button opens.
  plat::SceneObject* keysPage = nullptr;
  // The run buttons the on-screen-controls setting shows or hides (gameplay).
  std::vector<plat::SceneObject*> onScreenControls;
  // The sprint button among them, which one-button mode hides too.
  plat::SceneObject* sprintControl = nullptr;
  // The assist page over the first one, and its values.
  plat::SceneObject* assistPage = nullptr;
  plat::UIText* speedValue = nullptr;
  plat::UIText* practiceValue = nullptr;
  plat::UIText* sprintValue = nullptr;
  plat::UIText* oneButtonValue = nullptr;
  plat::UIText* motionValue = nullptr;
  plat::UIText* contrastValue = nullptr;
  plat::UIText* largerTextValue = nullptr;
  plat::UIText* languageValue = nullptr;
  // The online page over the first one (game/services/Boards).
  plat::SceneObject* onlinePage = nullptr;
  plat::UIText* onlineValue = nullptr;
  plat::UIText* nameValue = nullptr;
  plat::UIText* serverValue = nullptr;
  plat::UIText* waitingValue = nullptr;
  plat::UIText* ghostChoiceValue = nullptr;
  plat::UIText* onlineHint = nullptr;

  static constexpr int kVolumeStep = 10;

  static void Reflect(plat::ClassBuilder<SettingsPanel>& c);
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  void Open();
  void Close();
  void MusicVolume(int delta);
  void SoundVolume(int delta);
  void FullScreen();
  void OnScreenControls();
  // Shows or hides the ghost of each map's best run.
  void Ghosts();
  // `index` = action * Controls::kSlots + slot: the next key pressed goes there.
  void Rebind(int index);
  void ResetKeys();
  void OpenAssist();
  void CloseAssist();
  // Assists (Assist.h): 100, 90, 80, 70 % in turn; the others switch.
  void GameSpeed();
  void Practice();
  void SprintToggle();
  void OneButton();
  void ReducedMotion();
  void HighContrast();
  void LargerText();
  // The next of the game's languages.
  void Language();
  void OpenOnline();
  void CloseOnline();
  // The key grid's page in the roomy layout.
  void OpenKeys();
  void CloseKeys();
  // The boards on or off.
  void OnlineBoards();
  // The ghost a run races: the own best, the record holder's, both.
  void GhostChoice();
  // The next keys typed make the name: Return keeps it, Escape leaves it as it was.
  void EditName();

  bool isOpen() const;
  bool assistOpen() const;
  bool onlineOpen() const;
  bool keysOpen() const;
  // The back key while a settings panel is open: cancels a rebinding or
  // closes the panel. False when none is open (the caller's own back applies).
  static bool BackKey();
  // A settings panel is open in the scene (game time is stopped under it).
  static bool AnyOpen();
  // Stored settings (keys "fullScreen", "showControls"; the volumes are AudioManager::StoredVolume).
  static bool ControlsShown();
  // At start: the stored full-screen choice, once the player made one.
  static void ApplyStoredFullScreen();

 private:
  uint32_t input_ = ~0u;  // the InputDevice::Generation() the key rows were shown for
  uint64_t layout_ = ~uint64_t(0);  // the plat::Roomy::changes() they were shown for
  bool keysOpened_ = false;  // the key grid's own page is open (roomy layout)
  void ShowKeyboardParts();
  void Refresh();
  void ApplyControlsShown();
  void EndRebind();
  void EndNameEdit();
  void TypeName(plat::Key k);

  int rebinding_ = -1;
  bool editingName_ = false;
  std::string nameDraft_;
  float scaleBefore_ = 1;
};
