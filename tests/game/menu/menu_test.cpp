#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "game/menu/Menu1.h"
#include "game/play/GameManager.h"
#include "game/services/AudioManager.h"
#include "game/ui/Shake.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace {

// The main menu as the player meets it: the real scenes and assets.
class MenuTest : public ::testing::Test {
 protected:
  void Boot() {
    app = mdtest::MakeApp(MD_SOURCE_ASSETS);
    for (auto& [k, v] : presets) app->prefs().Write(k, v);
    ASSERT_TRUE(app->Boot());
    app->StepFrames(3);
    ASSERT_EQ(app->world().activeSceneName(), "Mainmenu");
    menu = Menu1::_mainmenu;
    ASSERT_NE(menu, nullptr);
  }
  int Pref(const std::string& k) { return app->prefs().Read(k); }
  bool Active(plat::SceneObject* o) { return o && o->activeInHierarchy(); }
  void Seconds(float s) { app->StepFrames(int(s * 60 + 0.5f)); }
  void Frames(int n) { app->StepFrames(n); }
  // Title -> level selector, waiting out the background move.
  void ToLevelSelector() {
    menu->StartGame();
    Seconds(1.1f);
  }

  // Store keys with their values; they have no effect unless set before Boot.
  std::vector<std::pair<std::string, int>> presets;
  std::unique_ptr<plat::App> app;
  // Set by Boot and valid until the scene is left; after a load it has to be fetched again.
  Menu1* menu = nullptr;
};

// With an empty store the first level and the first map come up open and sound reads 1, while the
// music key stays absent. The level locks are read with activeSelf because the title panel is
// showing, not the level selector.
TEST_F(MenuTest, FreshStoreUnlocksOnlyTheFirstLevelAndMap) {
  Boot();
  EXPECT_EQ(Pref("level0"), 1);
  EXPECT_EQ(Pref("map00"), 1);
  EXPECT_EQ(Pref("sound"), 1);
  EXPECT_FALSE(app->prefs().Has("music")) << "music is only read at start";
  EXPECT_EQ(menu->totalCarrot->text, "0");
  ASSERT_EQ(menu->levelLock.size(), 3u);
  EXPECT_FALSE(menu->levelLock[0]->activeSelf());
  EXPECT_TRUE(menu->levelLock[1]->activeSelf());
  EXPECT_TRUE(menu->levelLock[2]->activeSelf());
  // Labels count from one and indices from zero, so mapNumber[0] reads "1".
  for (size_t i = 0; i < menu->mapNumber.size(); ++i) EXPECT_EQ(menu->mapNumber[i]->text, std::to_string(i + 1));
  EXPECT_TRUE(Active(menu->menu1));
  EXPECT_FALSE(Active(menu->totalCarrotHave));

  AudioManager* audio = AudioManager::audioManager;
  ASSERT_NE(audio, nullptr);
  // Music plays unmuted although no music key exists: a missing key counts as on.
  EXPECT_TRUE(audio->audioMan->isPlaying());
  EXPECT_EQ(audio->audioMan->clip(), audio->menuBg);
  EXPECT_FALSE(audio->audioMan->mute());
  // The sprite arrays run opposite to the stored values: index 0 is the picture for on, index 1
  // the one for off, whereas the store keeps 1 for on.
  EXPECT_EQ(menu->musicBtn->sprite(), menu->musicSpr[0]);
  EXPECT_EQ(menu->soundBtn->sprite(), menu->soundSpr[0]);

  ToLevelSelector();
  menu->LevelSelect(0);
  EXPECT_TRUE(Active(menu->menu3));
  EXPECT_TRUE(Active(menu->mapInfo[0]));
  EXPECT_FALSE(Active(menu->mapLock[0]));
  // On a locked map the lock is shown and the record is hidden; map 0 above is the reverse.
  for (size_t j = 1; j < 10; ++j) {
    EXPECT_TRUE(Active(menu->mapLock[j])) << j;
    EXPECT_FALSE(menu->mapInfo[j]->activeSelf()) << j;
  }
  for (size_t j = 0; j < 10; ++j) {
    EXPECT_EQ(menu->bestScore[j]->text, "0");
    EXPECT_EQ(menu->cupRecord[j]->sprite(), menu->cupRecodeSpr[0]);
  }
}

// A refused choice is still remembered: selectedLevel becomes 2 and later selectedMap becomes 4,
// though neither the panel nor the scene changes.
TEST_F(MenuTest, LockedLevelAndMapChangeOnlyTheSelection) {
  Boot();
  ToLevelSelector();
  menu->LevelSelect(2);
  EXPECT_EQ(Menu1::selectedLevel, 2);
  EXPECT_TRUE(Active(menu->menu2));
  EXPECT_FALSE(Active(menu->menu3));
  // Refused, it shakes the button and says what unlocks it.
  EXPECT_EQ(plat::Toast::current(), "Finish map 10 of level 2 to unlock level 3");
  // The shake sits on the lock's parent, not on the lock itself.
  auto* levelShake = menu->levelLock[2]->parent()->Get<Shake>();
  ASSERT_NE(levelShake, nullptr);
  EXPECT_TRUE(levelShake->running());

  // Opens the map selector for the next refusal and replaces the refused level 2 as the selection.
  menu->LevelSelect(0);
  // Index 4 is map 5 to the player, so the toast names map 4 as the one to finish.
  menu->MapSelect(4);
  // An allowed choice changes the scene within one step, as shown below, so two frames are enough
  // for a wrong load to show.
  app->StepFrames(2);
  EXPECT_EQ(Menu1::selectedMap, 4);
  EXPECT_EQ(app->world().activeSceneName(), "Mainmenu");
  EXPECT_TRUE(Active(menu->menu3));
  EXPECT_EQ(plat::Toast::current(), "Finish map 4 to unlock map 5");
  auto* mapShake = menu->mapLock[4]->parent()->Get<Shake>();
  ASSERT_NE(mapShake, nullptr);
  EXPECT_TRUE(mapShake->running());

  // An unlocked map afterwards enters it, with the music stopped first.
  AudioManager* audio = AudioManager::audioManager;
  menu->MapSelect(0);
  // Checked before the step: the music stops inside the call, the scene changes in the next frame.
  EXPECT_FALSE(audio->audioMan->isPlaying());
  app->Step();
  EXPECT_EQ(app->world().activeSceneName(), "Gameplay");
  EXPECT_EQ(Menu1::selectedLevel, 0);
  EXPECT_EQ(Menu1::selectedMap, 0);
  EXPECT_EQ(AudioManager::audioManager, audio) << "the audio service survives the load";
}

TEST_F(MenuTest, RecordsShowTheChosenLevel) {
  // The first digit of a key is the level and the second the map, both from zero: best15 is level
  // 1, map 5. best05 would land in the same slot for level 0, so showing 288 instead of 270 would
  // mean the level was ignored.
  presets = {{"level1", 1}, {"map15", 1}, {"best15", 270}, {"cup15", 1}, {"life15", 2}, {"carrot15", 1},
             {"best05", 288}};
  Boot();
  ToLevelSelector();
  menu->LevelSelect(1);
  EXPECT_EQ(menu->bestScore[5]->text, "270");
  EXPECT_EQ(menu->cupRecord[5]->sprite(), menu->cupRecodeSpr[1]);
  EXPECT_EQ(menu->lifeRecode[5]->sprite(), menu->lifeRecodeSpr[0]) << "only 1 counts as achieved";
  EXPECT_EQ(menu->carrotCollectRecode[5]->sprite(), menu->carrotCollectRecodeSpr[1]);
  EXPECT_EQ(menu->bestScore[4]->text, "0");
  EXPECT_TRUE(Active(menu->mapInfo[5]));
  // Each map is judged by its own key: map15 is open although map14 is not stored.
  EXPECT_FALSE(menu->mapInfo[4]->activeSelf());
}

TEST_F(MenuTest, ShopReturnsToWhereItWasOpened) {
  Boot();
  ToLevelSelector();
  menu->Shop(0);
  // shopFrom remembers the panel to go back to: 0 is the level selector, 1 the map selector.
  EXPECT_EQ(Menu1::shopFrom, 0);
  EXPECT_TRUE(Active(menu->shop));
  EXPECT_FALSE(Active(menu->menu2));
  menu->BackFromShop();
  EXPECT_FALSE(Active(menu->shop));
  EXPECT_TRUE(Active(menu->menu2));

  menu->LevelSelect(0);
  menu->Shop(1);
  EXPECT_EQ(Menu1::shopFrom, 1);
  EXPECT_FALSE(Active(menu->menu3));
  app->prefs().Write("best00", 260);  // a record that changed meanwhile is shown on return
  menu->BackFromShop();
  EXPECT_TRUE(Active(menu->menu3));
  EXPECT_EQ(menu->bestScore[0]->text, "260");

  menu->Shop(5);
  EXPECT_FALSE(Active(menu->shop)) << "an unknown index does nothing";
  // The refused index leaves shopFrom at the 1 from the visit before.
  EXPECT_EQ(Menu1::shopFrom, 1);
}

// The gameplay Shop button leaves the map for the shop itself; the menu's
// back button then leads to that level's map selector. Any other way back
// from gameplay lands on the title panel.
TEST_F(MenuTest, GameplayShopButtonOpensTheShopOnce) {
  presets = {{"level1", 1}, {"map10", 1}, {"map11", 1}};
  Boot();
  ToLevelSelector();
  menu->LevelSelect(1);
  menu->MapSelect(1);
  app->StepFrames(2);
  ASSERT_EQ(app->world().activeSceneName(), "Gameplay");
  ASSERT_NE(GameManager::_gameManager, nullptr);
  // A gameplay scene without a shop of its own leaves for the menu's.
  GameManager::_gameManager->shopPanel = nullptr;
  GameManager::_gameManager->Shop();
  app->StepFrames(2);
  ASSERT_EQ(app->world().activeSceneName(), "Mainmenu");
  menu = Menu1::_mainmenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GameManager::loadShopFromGamePlay);
  EXPECT_TRUE(Active(menu->shop));
  EXPECT_FALSE(Active(menu->menu1));
  EXPECT_TRUE(Active(menu->totalCarrotHave));
  menu->BackFromShop();
  EXPECT_TRUE(Active(menu->menu3));
  EXPECT_TRUE(Active(menu->mapInfo[1])) << "the map selector shows the level the run was on";
  EXPECT_FALSE(Active(menu->mapInfo[2]));

  menu->MapSelect(1);
  app->StepFrames(2);
  ASSERT_NE(GameManager::_gameManager, nullptr);
  GameManager::_gameManager->BackToMenu();
  app->StepFrames(2);
  menu = Menu1::_mainmenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Active(menu->menu1));
  EXPECT_FALSE(Active(menu->shop));
}

// Each move is one ease that ends where it is going: the background's slide
// shows its destination only when it ends, and the level panel then grows
// without ever passing full size and shrinking back (it used to bounce for a
// second after a one-second slide). Counted in steps of the game's clock: a
// panel stands whole within 24 steps (0.4 s) of the press that opened it.
TEST_F(MenuTest, MovesAreSingleEasesThatEndWithinAFewTenthsOfTheirPress) {
  Boot();
  plat::Log::ClearCapture();
  menu->StartGame();
  EXPECT_FALSE(Active(menu->menu1));
  EXPECT_TRUE(Active(menu->totalCarrotHave));
  Frames(6);
  EXPECT_FALSE(Active(menu->menu2)) << "nothing is shown during the move";
  // The panel's growth, step by step, from the press that opened it.
  auto grows = [&](const char* what) {
    SCOPED_TRACE(what);
    float last = 0;
    int whole = -1;
    for (int step = 7; step <= 60; ++step) {
      Frames(1);
      const float k = menu->menu21->localScale().x;
      EXPECT_GE(k, last - 1e-6f) << "shrank back at step " << step;
      EXPECT_LE(k, 1.0f + 1e-6f) << "grew past full size at step " << step;
      if (whole < 0 && k == 1.0f) whole = step;
      last = k;
    }
    EXPECT_GE(whole, 0);
    EXPECT_LE(whole, 24) << "whole at step " << whole;
  };
  grows("after Play");
  EXPECT_TRUE(plat::Log::Contains("Completed"));
  EXPECT_NEAR(menu->backGround->position().y, -5.7f, 1e-4);

  menu->LevelSelect(0);
  EXPECT_EQ(menu->menu21->localScale(), plat::Vec3(0, 0, 0));
  menu->BackFromLevelSelector();
  EXPECT_TRUE(Active(menu->menu2));
  EXPECT_FALSE(Active(menu->menu3));
  Frames(6);
  grows("back from the map selector");

  menu->BackFromMapSelector();
  EXPECT_FALSE(Active(menu->menu2));
  EXPECT_FALSE(Active(menu->totalCarrotHave));
  Frames(6);
  EXPECT_FALSE(Active(menu->menu1));
  Frames(18);
  EXPECT_TRUE(Active(menu->menu1));
  EXPECT_NEAR(menu->backGround->position().y, 5.7f, 1e-4);
}

TEST_F(MenuTest, MusicOffAtStartThenSwitchedOn) {
  presets = {{"music", 0}};
  Boot();
  AudioManager* audio = AudioManager::audioManager;
  EXPECT_TRUE(audio->isMusicMute);
  EXPECT_TRUE(audio->audioMan->mute());
  EXPECT_FALSE(audio->audioMan->isPlaying());
  EXPECT_EQ(menu->musicBtn->sprite(), menu->musicSpr[1]);
  // Type 0 is the music and type 1 the sound. Switching on has to start the menu clip as well as
  // unmute, since nothing was playing.
  menu->AudioOnOffButtonClick(0);
  EXPECT_TRUE(audio->audioMan->isPlaying());
  EXPECT_EQ(audio->audioMan->clip(), audio->menuBg);
  EXPECT_EQ(Pref("music"), 1);
  EXPECT_EQ(menu->musicBtn->sprite(), menu->musicSpr[0]);
}

TEST_F(MenuTest, SoundToggleIsStoredAndOtherTypesDoNothing) {
  Boot();
  AudioManager* audio = AudioManager::audioManager;
  menu->AudioOnOffButtonClick(1);
  EXPECT_TRUE(AudioManager::isSoundMute);
  // Sound effects are muted on audioMan1, the music on audioMan, so the two switches do not touch
  // each other.
  EXPECT_TRUE(audio->audioMan1->mute());
  EXPECT_EQ(Pref("sound"), 0);
  EXPECT_EQ(menu->soundBtn->sprite(), menu->soundSpr[1]);
  menu->AudioOnOffButtonClick(2);
  menu->AudioOnOffButtonClick(-1);
  EXPECT_EQ(Pref("sound"), 0);
  // The music key is still absent, so neither 2 nor -1 was taken for the music switch.
  EXPECT_FALSE(app->prefs().Has("music"));
  EXPECT_TRUE(AudioManager::isSoundMute);
  EXPECT_FALSE(audio->isMusicMute);
  menu->AudioOnOffButtonClick(1);
  EXPECT_EQ(Pref("sound"), 1);
  EXPECT_FALSE(audio->audioMan1->mute());
}

TEST_F(MenuTest, SurvivingAudioServiceAndALaterCopy) {
  presets = {{"music", 0}};
  Boot();
  AudioManager* first = AudioManager::audioManager;
  // Loads the menu a second time while the first AudioManager is alive. One instance may remain
  // and it must be the first, because the new menu draws its music button from that one's state.
  plat::Scenes::Load("Mainmenu");
  app->StepFrames(2);
  int count = 0;
  app->world().ForEach<AudioManager>([&](AudioManager&) { ++count; });
  EXPECT_EQ(count, 1);
  EXPECT_EQ(AudioManager::audioManager, first);
  EXPECT_TRUE(first->isMusicMute) << "the survivor's state is the one used";
  EXPECT_EQ(Menu1::_mainmenu->musicBtn->sprite(), Menu1::_mainmenu->musicSpr[1]);
}

TEST_F(MenuTest, MenuRestoresTimeScaleAndKeepsSelection) {
  Boot();
  Menu1::selectedLevel = 1;
  Menu1::selectedMap = 7;
  // A time scale of 0 is what a paused game leaves behind; the menu has to set it back to 1, while
  // the static selection stays as it was.
  plat::Time::SetTimeScale(0);
  plat::Scenes::Load("Mainmenu");
  app->Step();
  EXPECT_EQ(plat::Time::timeScale(), 1.0f);
  EXPECT_EQ(Menu1::selectedLevel, 1);
  EXPECT_EQ(Menu1::selectedMap, 7);
  EXPECT_TRUE(Active(Menu1::_mainmenu->menu1)) << "panels open as the scene gives them";
}

}  // namespace

namespace {

// The default layout: 9 mm on a 320 dpi phone held sideways, where one
// design pixel is one screen pixel.
constexpr float kMinTouchPixels = 9.0f / 25.4f * 320.0f;
// The roomy one (phones, larger text) on a phone held sideways, 844x390 CSS
// px, whose screen is 2340x1080: 44 CSS px is 122 screen pixels, 8 CSS px 22.
constexpr float kRoomyTouchPixels = 44 / (390.0f / 1080);
constexpr float kRoomyGapPixels = 8 / (390.0f / 1080);

// Every button of the menu is big enough for a thumb; in the roomy layout on
// a phone, 44 CSS px or more and 8 CSS px from any other shown with it.
TEST(MenuLayoutTest, EveryButtonIsAComfortableTouchTarget) {
  for (const bool roomy : {false, true}) {
    SCOPED_TRACE(roomy ? "roomy, 2340x1080" : "default, 1920x1080");
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
    o.windowWidth = roomy ? 2340 : 1920;
    o.windowHeight = 1080;
    o.sizeGiven = true;
    o.roomy = roomy;
    plat::App app(o);
    ASSERT_TRUE(app.LoadScene("Mainmenu"));
    // What a player sees at one time: the longest of these its path starts with.
    std::vector<std::string> layers = {"Canvas/Title", "Canvas/LevelSelector", "Canvas/MapSelector",
                                       "Canvas/MapSelector/Content/Board", "Canvas/Shop",
                                       "Canvas/Shop/Content/Bunnies", "Canvas/Shop/Content/PowerUps",
                                       "Settings/Panel", "Settings/Panel/Assist", "Settings/Panel/Online"};
    if (roomy) layers.push_back("Settings/Panel/KeyGrid");
    std::map<std::string, std::vector<std::pair<std::string, plat::Rect>>> shown;
    int buttons = 0;
    app.world().ForEach<plat::UIButton>([&](plat::UIButton& b) {
      if (!plat::ui::InLayout(b.object())) return;
      const std::string path = b.object()->Path();
      // Panels wait at scale 0 for their pop-in: measure them as shown.
      for (plat::SceneObject* up = b.object(); up; up = up->parent())
        if (up->localScale().x == 0) up->SetLocalScale({1, 1, 1});
      auto f = plat::ui::FrameOf(b.object(), plat::ui::CurrentScreen());
      ASSERT_TRUE(f.has_value()) << path;
      const plat::Rect r = f->ScreenRect();
      EXPECT_GE(r.w, roomy ? kRoomyTouchPixels : kMinTouchPixels) << path;
      EXPECT_GE(r.h, roomy ? kRoomyTouchPixels : kMinTouchPixels) << path;
      std::string layer = "Canvas";
      for (const std::string& l : layers)
        if (path.rfind(l + "/", 0) == 0 && l.size() > layer.size()) layer = l;
      shown[layer].push_back({path, r});
      ++buttons;
    });
    // The roomy layout adds the key grid page's button and its back button.
    EXPECT_EQ(buttons, 1 + 3 + 2 + 10 + 2 + 1 + 4 + 3 + 1 + 2 + 2 + 5 + 4 + 1 + 1 + 4 + 3 + 24 + 1 + 1 + 1 + 8 + 1 + 1 +
                           3 + (roomy ? 2 : 0))
        << "play, levels, their back/shop, maps, their back/shop, their online board's button, its back, arrows and "
           "filter, its two columns of rows and its race button, shop back, audio, shop tabs, skins, power-ups, "
           "settings: the title's gear, close, volumes, switches, key slots, default keys, "
           "the assist page's button, its back, its switches, the online page's button, its back, its switches and name";
    if (!roomy) continue;
    for (auto& [layer, list] : shown)
      for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
          const plat::Rect &a = list[i].second, &b = list[j].second;
          const float gap = std::max(std::max(b.x - (a.x + a.w), a.x - (b.x + b.w)),
                                     std::max(b.y - (a.y + a.h), a.y - (b.y + b.h)));
          EXPECT_GE(gap, kRoomyGapPixels) << list[i].first << " is too close to " << list[j].first;
        }
    // Each shop tab's contents stand with the shop's tabs and back button.
    for (const char* tab : {"Canvas/Shop/Content/Bunnies", "Canvas/Shop/Content/PowerUps"})
      for (auto& [a, ra] : shown[tab])
        for (auto& [b, rb] : shown["Canvas/Shop"]) {
          const float gap = std::max(std::max(rb.x - (ra.x + ra.w), ra.x - (rb.x + rb.w)),
                                     std::max(rb.y - (ra.y + ra.h), ra.y - (rb.y + rb.h)));
          EXPECT_GE(gap, kRoomyGapPixels) << a << " is too close to " << b;
        }
  }
}

}  // namespace

namespace {

// The audio switches are kept in the store: the next start of the game
// shows and applies them.
TEST(MenuRestartTest, AudioSettingsSurviveARestart) {
  // Per process: other checkouts may run the same suite at the same time.
  std::string prefs = testing::TempDir() + "/menu-restart-" + std::to_string(::getpid()) + ".db";
  // A file left by an earlier process with the same id could hold the switches as off, and the
  // clicks below would then turn them on.
  std::remove(prefs.c_str());
  // Declared before the apps, so it is destroyed after them and deletes the files once they are
  // closed, also when an ASSERT leaves the test early. The -wal and -shm files are those SQLite
  // keeps beside a database.
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    }
  } cleanup{prefs};
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
  o.tempPrefs = false;
  o.prefsPath = prefs;
  {
    // The inner scope ends the first app before the second one opens the same file.
    plat::App app(o);
    ASSERT_TRUE(app.Boot());
    app.StepFrames(3);
    Menu1::_mainmenu->AudioOnOffButtonClick(0);
    Menu1::_mainmenu->AudioOnOffButtonClick(1);
  }
  plat::App app(o);
  ASSERT_TRUE(app.Boot());
  app.StepFrames(3);
  Menu1* menu = Menu1::_mainmenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(AudioManager::audioManager->isMusicMute);
  EXPECT_TRUE(AudioManager::isSoundMute);
  EXPECT_FALSE(AudioManager::audioManager->audioMan->isPlaying());
  EXPECT_EQ(menu->musicBtn->sprite(), menu->musicSpr[1]);
  EXPECT_EQ(menu->soundBtn->sprite(), menu->soundSpr[1]);
}

}  // namespace
