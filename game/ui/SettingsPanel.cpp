/*
 * Drives the settings panel: button operations change a value in its owner (the store, Assist,
 * Controls, Boards, Language or the screen), and Refresh then reads them all back into the labels.
 * Rebinding a key and typing a name both work through KeyMap's capture: a method arms it, OnFrame
 * collects the key on a later frame, and the matching End method cancels it. They are told apart
 * by rebinding_ and editingName_, which have to be cleared before Refresh for the normal texts to
 * return. Pages lie over the first one and are closed with the panel.
 */
#include "game/ui/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "game/data/Assist.h"
#include "game/data/Language.h"
#include "game/data/SaveKeys.h"
#include "game/services/AudioManager.h"
#include "game/services/Boards.h"
#include "game/services/Controls.h"
#include "platform/core/Log.h"
#include "platform/input/InputDevice.h"
#include "platform/input/KeyMap.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/text/Catalog.h"
#include "platform/text/PoFile.h"
#include "platform/time/Time.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"

using plat::Key;
using plat::Prefs;

namespace {
using SaveKeys::kFullScreen;
using SaveKeys::kMusicVolume;
using SaveKeys::kShowControls;
using SaveKeys::kSoundVolume;

// A scene may leave any label unset: the null check here lets Refresh run down its whole list
// without testing each one.
void Say(plat::UIText* t, const plat::Message& s) {
  if (t) t->Say(s);
}
std::string KeyLabel(Key k) { return k == Key::Unknown ? "-" : plat::KeyName(k); }
std::string DefaultHint() { return plat::N_("Click a key to change it"); }
}  // namespace

void SettingsPanel::Reflect(plat::ClassBuilder<SettingsPanel>& c) {
  c.Field("panel", &SettingsPanel::panel)
      .Field("musicValue", &SettingsPanel::musicValue)
      .Field("soundValue", &SettingsPanel::soundValue)
      .Field("fullScreenValue", &SettingsPanel::fullScreenValue)
      .Field("controlsValue", &SettingsPanel::controlsValue)
      .Field("ghostValue", &SettingsPanel::ghostValue)
      .Field("hint", &SettingsPanel::hint)
      .Field("keyTexts", &SettingsPanel::keyTexts)
      .Field("keyboardOnly", &SettingsPanel::keyboardOnly)
      .Field("keysPage", &SettingsPanel::keysPage)
      .Field("onScreenControls", &SettingsPanel::onScreenControls)
      .Field("sprintControl", &SettingsPanel::sprintControl)
      .Field("assistPage", &SettingsPanel::assistPage)
      .Field("speedValue", &SettingsPanel::speedValue)
      .Field("practiceValue", &SettingsPanel::practiceValue)
      .Field("sprintValue", &SettingsPanel::sprintValue)
      .Field("oneButtonValue", &SettingsPanel::oneButtonValue)
      .Field("motionValue", &SettingsPanel::motionValue)
      .Field("contrastValue", &SettingsPanel::contrastValue)
      .Field("largerTextValue", &SettingsPanel::largerTextValue)
      .Field("languageValue", &SettingsPanel::languageValue)
      .Field("onlinePage", &SettingsPanel::onlinePage)
      .Field("onlineValue", &SettingsPanel::onlineValue)
      .Field("nameValue", &SettingsPanel::nameValue)
      .Field("serverValue", &SettingsPanel::serverValue)
      .Field("waitingValue", &SettingsPanel::waitingValue)
      .Field("ghostChoiceValue", &SettingsPanel::ghostChoiceValue)
      .Field("onlineHint", &SettingsPanel::onlineHint)
      .Op("Open", &SettingsPanel::Open)
      .Op("Close", &SettingsPanel::Close)
      .Op("MusicVolume", &SettingsPanel::MusicVolume)
      .Op("SoundVolume", &SettingsPanel::SoundVolume)
      .Op("FullScreen", &SettingsPanel::FullScreen)
      .Op("OnScreenControls", &SettingsPanel::OnScreenControls)
      .Op("Ghosts", &SettingsPanel::Ghosts)
      .Op("Rebind", &SettingsPanel::Rebind)
      .Op("ResetKeys", &SettingsPanel::ResetKeys)
      .Op("OpenAssist", &SettingsPanel::OpenAssist)
      .Op("CloseAssist", &SettingsPanel::CloseAssist)
      .Op("GameSpeed", &SettingsPanel::GameSpeed)
      .Op("Practice", &SettingsPanel::Practice)
      .Op("SprintToggle", &SettingsPanel::SprintToggle)
      .Op("OneButton", &SettingsPanel::OneButton)
      .Op("ReducedMotion", &SettingsPanel::ReducedMotion)
      .Op("HighContrast", &SettingsPanel::HighContrast)
      .Op("LargerText", &SettingsPanel::LargerText)
      .Op("Language", &SettingsPanel::Language)
      .Op("OpenOnline", &SettingsPanel::OpenOnline)
      .Op("CloseOnline", &SettingsPanel::CloseOnline)
      .Op("OpenKeys", &SettingsPanel::OpenKeys)
      .Op("CloseKeys", &SettingsPanel::CloseKeys)
      .Op("OnlineBoards", &SettingsPanel::OnlineBoards)
      .Op("GhostChoice", &SettingsPanel::GhostChoice)
      .Op("EditName", &SettingsPanel::EditName);
}

void SettingsPanel::ApplyStoredFullScreen() {
  // Without a stored choice nothing is set, so the window stays as the platform made it until
  // FullScreen has written the key.
  if (Prefs::HasKey(kFullScreen)) plat::Screen::SetFullScreen(Prefs::GetInt(kFullScreen) == 1);
}

bool SettingsPanel::ControlsShown() { return Prefs::GetInt(kShowControls, 1) != 0; }

// The assists are loaded before ApplyControlsShown, which asks for one-button mode to decide on
// the sprint button. Refresh comes last, so it shows what the steps above have put in force.
void SettingsPanel::OnCreate() {
  Language::Apply();
  Assist::Load();
  Controls::Apply();
  ApplyControlsShown();
  Refresh();
}

void SettingsPanel::OnDestroy() {
  // KeyMap's capture is static and would outlive this panel: one that Rebind or EditName began is
  // given up here.
  if (rebinding_ >= 0 || editingName_) plat::KeyMap::CancelCapture();
}

bool SettingsPanel::isOpen() const { return panel && panel->activeInHierarchy(); }

void SettingsPanel::Open() {
  // An open panel must not be opened again: scaleBefore_ would then take the 0 set below, and
  // Close would leave the game stopped.
  if (!panel || isOpen()) return;
  scaleBefore_ = plat::Time::timeScale();
  plat::Time::SetTimeScale(0);
  // The labels are filled before the panel is activated, so it appears with current values.
  Refresh();
  panel->SetActive(true);
}

// Both captures end first, so no key press is still awaited by a hidden panel. The pages are
// hidden too, so the next Open starts on the first one. The time scale goes back to what Open
// found, which may itself be 0 if the game was already stopped.
void SettingsPanel::Close() {
  if (!isOpen()) return;
  EndRebind();
  EndNameEdit();
  if (assistPage) assistPage->SetActive(false);
  if (onlinePage) onlinePage->SetActive(false);
  CloseKeys();
  panel->SetActive(false);
  plat::Time::SetTimeScale(scaleBefore_);
}

bool SettingsPanel::AnyOpen() {
  SettingsPanel* p = plat::FindFirst<SettingsPanel>();
  return p && p->isOpen();
}

bool SettingsPanel::BackKey() {
  SettingsPanel* p = plat::FindFirst<SettingsPanel>();
  if (!p || !p->isOpen()) return false;
  // Innermost first, one layer for each press: a pending capture, then an open page, then the
  // panel itself. With the assist page open, for example, the first press returns to the first
  // page and the second closes the panel. The result is true in all these cases, so the caller
  // leaves its own back action alone.
  if (p->rebinding_ >= 0) p->EndRebind();
  else if (p->editingName_) p->EndNameEdit();
  else if (p->assistOpen()) p->CloseAssist();
  else if (p->onlineOpen()) p->CloseOnline();
  else if (p->keysOpen()) p->CloseKeys();
  else p->Close();
  return true;
}

namespace {
// A button's or a script's delta is any int: the sum is taken in 64 bits,
// then clamped, so a large one pins the volume at an end instead of wrapping.
void StepVolume(const char* key, int delta) {
  const int64_t v = int64_t(AudioManager::StoredVolume(key)) + int64_t(delta);
  // A stored 95 with a delta of 10 makes 105 and is kept as 100; 5 with a delta of -10 makes -5
  // and is kept as 0. The store is written before ApplyVolumes, and also when there is no audio
  // manager to tell.
  Prefs::SetInt(key, int32_t(std::clamp<int64_t>(v, 0, 100)));
  if (AudioManager* a = AudioManager::audioManager) a->ApplyVolumes();
}
}  // namespace

void SettingsPanel::MusicVolume(int delta) {
  StepVolume(kMusicVolume, delta);
  Refresh();
}

void SettingsPanel::SoundVolume(int delta) {
  StepVolume(kSoundVolume, delta);
  Refresh();
}

void SettingsPanel::FullScreen() {
  // The toggle starts from the screen's real state, not the stored one, so it still flips what the
  // player sees if the two differ.
  const bool on = !plat::Screen::fullScreen();
  plat::Screen::SetFullScreen(on);
  Prefs::SetInt(kFullScreen, on ? 1 : 0);
  Refresh();
}

void SettingsPanel::OnScreenControls() {
  Prefs::SetInt(kShowControls, ControlsShown() ? 0 : 1);
  ApplyControlsShown();
  Refresh();
}

void SettingsPanel::Ghosts() {
  // Takes effect from the next attempt: a ghost is chosen when the map starts.
  Prefs::SetInt(SaveKeys::kHideGhosts, Prefs::GetInt(SaveKeys::kHideGhosts) == 1 ? 0 : 1);
  Refresh();
}

// Run again after either setting it depends on changes: the on-screen controls choice or
// one-button mode. The sprint button needs the first on and the second off.
void SettingsPanel::ApplyControlsShown() {
  const bool shown = ControlsShown();
  for (plat::SceneObject* o : onScreenControls)
    if (o) o->SetActive(shown && !(o == sprintControl && Assist::OneButton()));
}

bool SettingsPanel::assistOpen() const { return assistPage && assistPage->activeInHierarchy(); }

void SettingsPanel::OpenAssist() {
  if (!isOpen() || !assistPage) return;
  // The first page's pending rebinding is dropped before another page covers it; otherwise the
  // next key pressed there would be bound.
  EndRebind();
  Refresh();
  assistPage->SetActive(true);
}

void SettingsPanel::CloseAssist() {
  if (assistPage) assistPage->SetActive(false);
}

bool SettingsPanel::onlineOpen() const { return onlinePage && onlinePage->activeInHierarchy(); }

void SettingsPanel::OpenOnline() {
  if (!isOpen() || !onlinePage) return;
  EndRebind();
  Say(onlineHint, "");
  Refresh();
  onlinePage->SetActive(true);
}

void SettingsPanel::CloseOnline() {
  EndNameEdit();
  if (onlinePage) onlinePage->SetActive(false);
}

// keysOpened_ alone is not enough: if the layout stops being roomy while the page is open, the
// grid is part of the first page again and BackKey should close the panel, not a page.
bool SettingsPanel::keysOpen() const { return keysOpened_ && plat::Roomy::On(); }

void SettingsPanel::OpenKeys() {
  if (!isOpen() || !keysPage) return;
  // Set before the call below, which reads it to decide whether the grid is shown.
  keysOpened_ = true;
  ShowKeyboardParts();
}

// Close calls this whether or not the page is open: EndRebind does nothing without a pending
// rebinding, and in the other layout the grid's visibility does not depend on keysOpened_.
void SettingsPanel::CloseKeys() {
  EndRebind();
  keysOpened_ = false;
  ShowKeyboardParts();
}

void SettingsPanel::ShowKeyboardParts() {
  const bool keys = plat::InputDevice::KeyboardUsed();
  for (plat::SceneObject* o : keyboardOnly) {
    // In the roomy layout the key grid is a page: shown only while open.
    const bool shown = keys && (o != keysPage || !plat::Roomy::On() || keysOpened_);
    // Compared with the object's own flag, not its state in the hierarchy, so that a closed panel
    // above it does not make it look hidden already.
    if (o && o->activeSelf() != shown) o->SetActive(shown);
  }
  // With the key rows hidden, a rebinding would wait for a key with nothing on screen to say so.
  if (!keys) EndRebind();
}

void SettingsPanel::OnlineBoards() {
  Boards::SetEnabled(!Boards::Enabled());
  Refresh();
}

void SettingsPanel::GhostChoice() {
  Boards::NextGhostChoice();
  Refresh();
}

void SettingsPanel::EditName() {
  if (editingName_) return;
  // Has to come before the capture below is armed: EndRebind cancels the capture and, through
  // Refresh, rewrites the labels. The draft starts empty rather than from the present name.
  EndRebind();
  editingName_ = true;
  nameDraft_.clear();
  plat::KeyMap::BeginCapture();
  Say(onlineHint, plat::Tr("Type a name (3 to 16 letters, digits, spaces): Return keeps it, Escape does not"));
  Say(nameValue, "_");
}

// The flag is cleared before Refresh, which skips the name label during an edit; this way the
// draft on screen gives place to the name Boards holds.
void SettingsPanel::EndNameEdit() {
  if (!editingName_) return;
  editingName_ = false;
  plat::KeyMap::CancelCapture();
  Refresh();
}

void SettingsPanel::TypeName(Key k) {
  const int n = int(k);
  if (k == Key::Return) {
    // The name is handed over before EndNameEdit, whose Refresh then already shows the result. A
    // refused draft is dropped, and the hint tells the rule.
    const bool kept = Boards::SetName(nameDraft_);
    EndNameEdit();
    Say(onlineHint, kept ? std::string() : plat::Tr("A name is 3 to 16 letters, digits and spaces"));
    return;
  }
  if (k == Key::Escape) {
    EndNameEdit();
    Say(onlineHint, "");
    return;
  }
  if (k == Key::Backspace) {
    if (!nameDraft_.empty()) nameDraft_.pop_back();
  } else if (nameDraft_.size() < 16) {
    // Words start with a capital: the keys carry no case.
    const bool wordStart = nameDraft_.empty() || nameDraft_.back() == ' ';
    // The offsets need the letter and digit keys to be consecutive in Key. The keys B, O, Space, A
    // give "Bo A": B and A begin words and are added to 'A', O is added to 'a'.
    if (n >= int(Key::A) && n <= int(Key::Z))
      nameDraft_ += char((wordStart ? 'A' : 'a') + (n - int(Key::A)));
    else if (n >= int(Key::Num0) && n <= int(Key::Num9))
      nameDraft_ += char('0' + (n - int(Key::Num0)));
    else if (k == Key::Space && !wordStart)
      nameDraft_ += ' ';
  }
  Say(nameValue, nameDraft_ + "_");
  // Armed again after each key, as a name takes many where a rebinding takes one. Return and
  // Escape have left above and do not get here.
  plat::KeyMap::BeginCapture();
}

void SettingsPanel::GameSpeed() {
  Assist::NextSpeed();
  Refresh();
}

void SettingsPanel::Practice() {
  Assist::SetPractice(!Assist::Practice());
  Refresh();
}

void SettingsPanel::SprintToggle() {
  Assist::SetSprintToggle(!Assist::SprintToggle());
  Refresh();
}

void SettingsPanel::OneButton() {
  Assist::SetOneButton(!Assist::OneButton());
  // One-button mode also decides whether the sprint button shows, so the run buttons are gone over
  // again.
  ApplyControlsShown();
  Refresh();
}

void SettingsPanel::Language() {
  // Before `::` C++ looks up only namespaces, types and templates of types, so this Language is
  // not the method of the same name.
  Language::Next();
  Refresh();
}

void SettingsPanel::HighContrast() {
  Assist::SetHighContrast(!Assist::HighContrast());
  Refresh();
}

void SettingsPanel::LargerText() {
  Assist::SetLargerText(!Assist::LargerText());
  Refresh();
}

void SettingsPanel::ReducedMotion() {
  Assist::SetReducedMotion(!Assist::ReducedMotion());
  Refresh();
}


void SettingsPanel::Rebind(int index) {
  // The index packs action and slot as action * kSlots + slot. With two slots, for example, 5
  // would mean action 2, slot 1. Anything outside the grid is ignored, as the number comes from a
  // button or a script.
  if (index < 0 || index >= Controls::kActions * Controls::kSlots) return;
  rebinding_ = index;
  plat::KeyMap::BeginCapture();
  Say(hint, plat::Message(plat::N_("Press a key for {0} (Backspace clears, Escape keeps it)"))
                .Word(Controls::Label(index / Controls::kSlots)));
  if (size_t(index) < keyTexts.size()) Say(keyTexts[size_t(index)], "...");
}

// Callers use this freely: without a pending rebinding it does nothing. Otherwise the index is
// cleared before Refresh, so the default hint returns and the bound key replaces the "..." in its
// row.
void SettingsPanel::EndRebind() {
  if (rebinding_ < 0) return;
  rebinding_ = -1;
  plat::KeyMap::CancelCapture();
  Refresh();
}

void SettingsPanel::ResetKeys() {
  EndRebind();
  Controls::ResetDefaults();
  Refresh();
}

void SettingsPanel::OnFrame() {
  // The key bindings mean something only to a player who has used a keyboard.
  // ... and the layout says where they go.
  if (input_ != plat::InputDevice::Generation() || layout_ != plat::Roomy::changes()) {
    input_ = plat::InputDevice::Generation();
    layout_ = plat::Roomy::changes();
    ShowKeyboardParts();
  }
  if (editingName_) {
    if (const Key k = plat::KeyMap::TakeCaptured(); k != Key::Unknown) TypeName(k);
    // While a name is typed its keys stop here and do not reach the rebinding below.
    return;
  }
  if (rebinding_ < 0) return;
  const Key k = plat::KeyMap::TakeCaptured();
  if (k == Key::Unknown) return;
  const int action = rebinding_ / Controls::kSlots, slot = rebinding_ % Controls::kSlots;
  // Cleared before Refresh so the panel counts as idle again; the action and slot were worked out
  // from it above.
  rebinding_ = -1;
  plat::Message message = DefaultHint();
  if (k == Key::Backspace) {
    // Binding Unknown empties the slot, which KeyLabel then shows as "-".
    Controls::Bind(action, slot, Key::Unknown);
  } else if (k == Key::Escape && action != Controls::Pause) {
    // Escape stays the back key: it keeps the binding as it was.
  } else if (plat::Message swapped; !Controls::Bind(action, slot, k, &swapped)) {
    message = plat::Message(plat::N_("{0} cannot be bound to {1}")).Word(plat::KeyName(k)).Word(Controls::Label(action));
  } else if (!swapped.empty()) {
    // `swapped` is declared in the condition before and is still in scope here. The binding
    // succeeded and Bind left a text about it, which takes the place of the default hint.
    message = swapped;
  }
  Refresh();
  // Said after Refresh, which has just written the default hint and would overwrite this message.
  Say(hint, message);
}

void SettingsPanel::Refresh() {
  Say(musicValue, std::to_string(AudioManager::StoredVolume(kMusicVolume)));
  Say(soundValue, std::to_string(AudioManager::StoredVolume(kSoundVolume)));
  Say(fullScreenValue, plat::Screen::fullScreen() ? plat::N_("On") : plat::N_("Off"));
  Say(controlsValue, ControlsShown() ? plat::N_("Shown") : plat::N_("Hidden"));
  Say(ghostValue, Prefs::GetInt(SaveKeys::kHideGhosts) == 1 ? plat::N_("Hidden") : plat::N_("Shown"));
  for (int a = 0; a < Controls::kActions; ++a)
    for (int s = 0; s < Controls::kSlots; ++s) {
      // The same packing as Rebind's index, so a row's label and its button agree. Cells beyond
      // the labels the scene supplies are skipped.
      const size_t i = size_t(a * Controls::kSlots + s);
      if (i < keyTexts.size()) Say(keyTexts[i], KeyLabel(Controls::Bound(a, s)));
    }
  // While a key is awaited, the prompt Rebind wrote has to stay.
  if (rebinding_ < 0) Say(hint, DefaultHint());
  auto onOff = [](bool on) { return on ? plat::N_("On") : plat::N_("Off"); };
  Say(speedValue, std::to_string(Assist::SpeedPercent()) + " %");
  Say(practiceValue, onOff(Assist::Practice()));
  Say(sprintValue, Assist::SprintToggle() ? plat::N_("Tap") : plat::N_("Hold"));
  Say(oneButtonValue, onOff(Assist::OneButton()));
  Say(motionValue, onOff(Assist::ReducedMotion()));
  Say(contrastValue, onOff(Assist::HighContrast()));
  Say(largerTextValue, onOff(Assist::LargerText()));
  // Each language's name in its own words: not translated.
  Say(languageValue, plat::Catalog::current().name);
  Say(onlineValue, onOff(Boards::Enabled()));
  const Boards::Ghost ghost = Boards::GhostChoice();
  Say(ghostChoiceValue, ghost == Boards::Ghost::Record ? plat::N_("The record's")
                        : ghost == Boards::Ghost::Both ? plat::N_("Both")
                                                       : plat::N_("Mine"));
  // A draft being typed is left alone. Otherwise the name shows once the boards are on or a name
  // is stored, and "-" before that.
  if (!editingName_) Say(nameValue, Boards::Enabled() || Prefs::HasKey(SaveKeys::kOnlineName) ? Boards::Name() : "-");
  Say(serverValue, Boards::Server().empty() ? plat::Tr("this page's own") : Boards::Server());
  const int waiting = Boards::Waiting();
  Say(waitingValue, waiting == 0 ? std::string()
                                 : plat::FormatText(plat::Tr("{0} runs wait to be sent"), {std::to_string(waiting)}));
}

PLAT_REGISTER(SettingsPanel);
