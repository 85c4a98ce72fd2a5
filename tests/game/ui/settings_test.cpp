#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>

#include "game/menu/Menu1.h"
#include "game/play/PlayerController.h"
#include "game/services/AudioManager.h"
#include "game/services/Boards.h"
#include "game/services/Controls.h"
#include "game/ui/SettingsPanel.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIText.h"

namespace {

using plat::Key;

// The real game on a store file of its own, so a test can start the game
// again on what the last start wrote.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testing::TempDir() + "/settings-" + std::to_string(::getpid()) + ".db";
    RemoveStore();
  }
  void TearDown() override {
    app.reset();
    RemoveStore();
  }
  void RemoveStore() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  }
  // Starts (or restarts) the game and waits for the main menu.
  void Start() {
    app.reset();
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
    o.tempPrefs = false;
    o.prefsPath = path;
    app = std::make_unique<plat::App>(o);
    ASSERT_TRUE(app->Boot());
    app->StepFrames(3);
    ASSERT_EQ(app->world().activeSceneName(), "Mainmenu");
    panel = app->world().FindFirst<SettingsPanel>();
    ASSERT_NE(panel, nullptr);
  }
  // The button's operation as a tap on it would call it.
  void Tap(const std::string& path) {
    plat::SceneObject* o = app->world().FindPath(path);
    ASSERT_NE(o, nullptr) << path;
    auto* b = o->Get<plat::UIButton>();
    ASSERT_NE(b, nullptr) << path;
    b->Click();
  }
  std::string Text(plat::UIText* t) { return t ? t->text : "<none>"; }
  void Press(Key k) {
    plat::KeyMap::FromKeyboard(k, true);
    app->Step();
    plat::KeyMap::FromKeyboard(k, false);
    app->Step();
  }

  std::string path;
  std::unique_ptr<plat::App> app;
  SettingsPanel* panel = nullptr;
};

TEST_F(SettingsTest, TheTitlePanelsGearOpensThePanelAndEscapeClosesIt) {
  Start();
  EXPECT_FALSE(panel->isOpen());
  Tap("Canvas/Title/SettingsButton");
  EXPECT_TRUE(panel->isOpen());
  EXPECT_EQ(Text(panel->musicValue), "100");
  EXPECT_EQ(Text(panel->keyTexts[0]), "A");
  EXPECT_EQ(Text(panel->keyTexts[Controls::Sprint * Controls::kSlots + 2]), "Shift");
  plat::Input::QueueKey(Key::Escape, true);
  app->Step();
  EXPECT_FALSE(panel->isOpen());
  EXPECT_TRUE(Menu1::_mainmenu->menu1->activeInHierarchy()) << "the back key closed only the panel";
}

// A key taken for a slot is stored, leaves the slot it had, and is what the
// keyboard means at the next start; the old key no longer jumps.
TEST_F(SettingsTest, ARebindingIsKeptAcrossARestart) {
  Start();
  panel->Open();
  Tap("Settings/Panel/KeyGrid/Keys0/Slot0");  // jump, first key (A)
  EXPECT_EQ(Text(panel->keyTexts[0]), "...");
  Press(Key::K);
  EXPECT_EQ(Text(panel->keyTexts[0]), "K");
  Tap("Settings/Panel/KeyGrid/Keys1/Slot3");  // sprint, the empty fourth slot
  Press(Key::Space);
  EXPECT_EQ(Text(panel->keyTexts[Controls::Sprint * Controls::kSlots + 3]), "Space");
  EXPECT_EQ(Text(panel->keyTexts[1]), "-") << "Space left jump";
  Tap("Settings/Panel/KeyGrid/Keys5/Slot1");  // pause's P cleared with Backspace
  Press(Key::Backspace);
  Tap("Settings/Panel/KeyGrid/Keys0/Slot2");  // Escape stays the back key: W is kept
  Press(Key::Escape);
  EXPECT_TRUE(panel->isOpen()) << "the Escape went to the rebinding";
  EXPECT_EQ(Text(panel->keyTexts[2]), "W");

  Start();
  const std::pair<Key, Key> expected[] = {{Key::K, Key::A},     {Key::A, Key::Unknown}, {Key::Space, Key::D},
                                          {Key::W, Key::A},     {Key::D, Key::D},       {Key::P, Key::P},
                                          {Key::Escape, Key::Escape}};
  for (auto [physical, action] : expected)
    EXPECT_EQ(plat::KeyMap::Translate(physical), action) << plat::KeyName(physical);
  EXPECT_EQ(app->prefs().Read(Controls::PrefKey(Controls::Jump, 0)), int(Key::K));

  panel->Open();
  panel->ResetKeys();
  EXPECT_EQ(plat::KeyMap::Translate(Key::A), Key::A);
  EXPECT_EQ(plat::KeyMap::Translate(Key::Space), Key::A);
  EXPECT_EQ(plat::KeyMap::Translate(Key::K), Key::K);
}

// The online page: the boards stay off until switched on, a name is typed
// with the keys (Return keeps it, Escape or one the server would refuse
// leaves the old one), and both outlive a restart; the back key closes the
// page before the panel.
TEST_F(SettingsTest, TheOnlinePageSwitchesTheBoardsAndTakesATypedName) {
  Start();
  panel->Open();
  Tap("Settings/Panel/OnlineButton");
  EXPECT_TRUE(panel->onlineOpen());
  EXPECT_EQ(Text(panel->onlineValue), "Off");
  EXPECT_EQ(Text(panel->nameValue), "-");
  EXPECT_EQ(Text(panel->serverValue), "http://127.0.0.1:8080");
  Tap("Settings/Panel/Online/Boards/Switch");
  EXPECT_EQ(Text(panel->onlineValue), "On");
  EXPECT_TRUE(Boards::Enabled());

  Tap("Settings/Panel/Online/Name/Switch");
  for (Key k : {Key::A, Key::N, Key::N, Key::Space, Key::Space, Key::L, Key::E, Key::E, Key::X, Key::Backspace})
    Press(k);
  EXPECT_EQ(Text(panel->nameValue), "Ann Lee_");
  Press(Key::Return);
  EXPECT_EQ(Text(panel->nameValue), "Ann Lee");
  Tap("Settings/Panel/Online/Name/Switch");
  Press(Key::B);
  Press(Key::O);
  Press(Key::Return);  // two letters are no name
  EXPECT_EQ(Text(panel->nameValue), "Ann Lee");
  Tap("Settings/Panel/Online/Name/Switch");
  Press(Key::Z);
  Press(Key::Escape);
  EXPECT_EQ(Text(panel->nameValue), "Ann Lee");
  EXPECT_TRUE(panel->onlineOpen()) << "the Escape went to the name";
  EXPECT_EQ(plat::KeyMap::Translate(Key::A), Key::A) << "typing is over: the keys play again";

  Start();
  EXPECT_TRUE(Boards::Enabled());
  EXPECT_EQ(Boards::Name(), "Ann Lee");
  panel->Open();
  Tap("Settings/Panel/OnlineButton");
  plat::Input::QueueKey(Key::Escape, true);
  app->Step();
  EXPECT_FALSE(panel->onlineOpen());
  EXPECT_TRUE(panel->isOpen());
}

// A key taken from another action swaps: that action gets the key this slot
// had, and the panel says so. The title's hint follows at once.
TEST_F(SettingsTest, AKeyTakenFromAnotherActionSwapsAndSaysSo) {
  Start();
  plat::SceneObject* title = app->world().FindPath("Canvas/Title/Hint");
  ASSERT_NE(title, nullptr);
  auto* hint = title->Get<plat::UIText>();
  EXPECT_EQ(Text(hint), "Tap play, or press D to sprint and A to jump in a run");
  panel->Open();
  Tap("Settings/Panel/KeyGrid/Keys0/Slot0");  // jump's A
  Press(Key::D);                      // sprint's first key
  EXPECT_EQ(Text(panel->keyTexts[0]), "D");
  EXPECT_EQ(Text(panel->keyTexts[Controls::Sprint * Controls::kSlots]), "A");
  EXPECT_EQ(Text(panel->hint), "D moved from Sprint to Jump; Sprint now has A");
  EXPECT_EQ(plat::KeyMap::Translate(Key::D), Key::A);
  EXPECT_EQ(plat::KeyMap::Translate(Key::A), Key::D);
  app->Step();
  EXPECT_EQ(Text(hint), "Tap play, or press A to sprint and D to jump in a run");

  // Escape may not leave pause: taking pause's Escape slot for J (jump's
  // after a rebinding) empties jump's slot instead.
  Tap("Settings/Panel/KeyGrid/Keys0/Slot1");
  Press(Key::J);
  Tap("Settings/Panel/KeyGrid/Keys5/Slot0");
  Press(Key::J);
  EXPECT_EQ(Text(panel->keyTexts[1]), "-");
  EXPECT_EQ(Text(panel->hint), "J moved from Jump to Pause");
}

TEST_F(SettingsTest, VolumeIsKeptAcrossARestartAndTheSwitchesStillMute) {
  Start();
  Tap("Settings/Panel/Music/Down");
  Tap("Settings/Panel/Music/Down");
  Tap("Settings/Panel/Music/Down");
  for (int i = 0; i < 12; ++i) Tap("Settings/Panel/Effects/Down");
  Tap("Settings/Panel/Effects/Up");
  Tap("Settings/Panel/Music/Up");
  Tap("Settings/Panel/Music/Up");
  Tap("Settings/Panel/Music/Up");
  Tap("Settings/Panel/Music/Up");  // no further than 100
  Tap("Settings/Panel/Music/Down");
  Tap("Settings/Panel/Music/Down");
  Tap("Settings/Panel/Music/Down");
  EXPECT_EQ(Text(panel->musicValue), "70");
  EXPECT_EQ(Text(panel->soundValue), "10") << "down stops at 0";

  Start();
  AudioManager* audio = AudioManager::audioManager;
  ASSERT_NE(audio, nullptr);
  EXPECT_FLOAT_EQ(audio->audioMan->volume(), 0.7f);
  EXPECT_FLOAT_EQ(audio->audioMan1->volume(), 0.1f);
  EXPECT_FALSE(audio->audioMan->mute());
  panel->Open();
  EXPECT_EQ(Text(panel->musicValue), "70");
  Menu1::_mainmenu->AudioOnOffButtonClick(0);
  EXPECT_TRUE(audio->audioMan->mute());
  EXPECT_FLOAT_EQ(audio->audioMan->volume(), 0.7f) << "muting keeps the volume for later";
}

// Values no build of the game wrote fall back with a log line.
TEST_F(SettingsTest, OutOfRangeStoredSettingsFallBack) {
  {
    plat::PreferenceStore store(path);
    store.Write("musicVolume", 250);
    store.Write("soundVolume", -3);
    store.Write(Controls::PrefKey(Controls::Jump, 0), 9999);
    store.Write(Controls::PrefKey(Controls::Sprint, 0), int(Key::Escape));  // reserved for pause
  }
  plat::Log::ClearCapture();
  Start();
  AudioManager* audio = AudioManager::audioManager;
  EXPECT_FLOAT_EQ(audio->audioMan->volume(), 1.0f);
  EXPECT_FLOAT_EQ(audio->audioMan1->volume(), 0.0f);
  EXPECT_EQ(plat::KeyMap::Translate(Key::A), Key::A);
  EXPECT_EQ(plat::KeyMap::Translate(Key::D), Key::D);
  EXPECT_EQ(plat::KeyMap::Translate(Key::Escape), Key::Escape);
  bool logged = false;
  for (const std::string& l : plat::Log::Captured()) logged |= l.find("keyJump0 holds 9999") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A button or script may pass any int: the volume pins at its ends instead
// of wrapping (32-bit signed overflow before).
TEST_F(SettingsTest, HugeVolumeStepsPinAtTheEnds) {
  Start();
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  panel->MusicVolume(big);
  panel->SoundVolume(small);
  EXPECT_EQ(Text(panel->musicValue), "100");
  EXPECT_EQ(Text(panel->soundValue), "0");
  panel->SoundVolume(big);
  panel->MusicVolume(small);
  EXPECT_EQ(Text(panel->musicValue), "0");
  EXPECT_EQ(Text(panel->soundValue), "100");
}

// In a run: the gear's drop-down opens the panel over a stopped game; the
// touch buttons setting hides the run buttons now and in the next run.
TEST_F(SettingsTest, GameplayPanelStopsTheRunAndHidesTheTouchButtons) {
  Start();
  ASSERT_TRUE(app->LoadScene("Gameplay"));
  app->Step();
  panel = app->world().FindFirst<SettingsPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->onScreenControls.size(), 2u);
  Tap("Canvas/Cups/Settings/Options/Settings");
  EXPECT_TRUE(panel->isOpen());
  EXPECT_EQ(plat::Time::timeScale(), 0);
  PlayerController::start = true;
  app->NotifyFocus(false);  // the panel holds the run already: no pause panel under it
  app->NotifyFocus(true);
  Tap("Settings/Panel/Controls/Switch");
  EXPECT_EQ(Text(panel->controlsValue), "Hidden");
  for (plat::SceneObject* o : panel->onScreenControls) EXPECT_FALSE(o->activeSelf());
  plat::Input::QueueKey(Key::Escape, true);
  app->Step();
  EXPECT_FALSE(panel->isOpen());
  EXPECT_EQ(plat::Time::timeScale(), 1) << "closing gave back the running time";
  EXPECT_FALSE(app->world().FindPath("GameManager/PausePanel")->activeSelf()) << "the Escape only closed the panel";

  ASSERT_TRUE(app->LoadScene("Gameplay"));
  app->Step();
  panel = app->world().FindFirst<SettingsPanel>();
  for (plat::SceneObject* o : panel->onScreenControls) EXPECT_FALSE(o->activeSelf());
}

}  // namespace
