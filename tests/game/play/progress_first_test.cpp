// Every pickup, check point, death and finish changes the run state and the
// store before it shows or sounds anything: with its sound, a HUD piece or the
// HUD itself gone, the same values are stored and counted.
#include <functional>

#include "game/services/AudioManager.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneLoader.h"
#include "tests/game/play/PlayFixture.h"

namespace {

using mdtest::PlayFixture;
using PC = PlayerController;

class ProgressFirst : public PlayFixture {};

// Works from a table: each case boots its own scene, takes one presentation piece away, puts the
// bunny on a prop and then runs the check for that kind of event. Cases for the same prop share
// one check, so a missing piece may not change a single expected value.
TEST_F(ProgressFirst, EveryHandlerStoresWhatItEarnsWithItsPresentationMissing) {
  // What goes missing before the handler runs.
  auto noClip = [](int slot) {
    // Empties the slot but keeps the list's size, so an index into it stays in range and finds
    // null. The slot number is captured by value because the lambda runs long after noClip has
    // returned.
    return [slot](UIManager*) { AudioManager::audioManager->audioEff[size_t(slot)] = nullptr; };
  };
  // Clears only the static pointer; the HUD object itself stays in the scene.
  auto noHud = [](UIManager*) { UIManager::_uiManager = nullptr; };
  // Unlike noClip this leaves no slots at all, so a handler has to check the list's size as well
  // as the entry.
  auto noEffects = [](UIManager*) { AudioManager::audioManager->audioEff.clear(); };

  struct Case {
    const char* name;
    std::function<void(UIManager*)> remove;
    const char* touch;  // the prop the bunny is put on
    std::function<void()> check;
  };
  auto carrotCounted = [this] {
    EXPECT_EQ(PC::colletectedCarrot, 1);
    // The boot stores 10, and one pickup makes it 11.
    EXPECT_EQ(app->prefs().Read("carrot"), 11) << "the stored total";
  };
  auto cupCounted = [this] {
    EXPECT_EQ(gm->cup, 1);
    EXPECT_EQ(Field("canGetCup"), "true") << "the lock is on";
  };
  auto pointCounted = [] { EXPECT_EQ(PC::currentPoint, 1); };
  auto died = [this] {
    EXPECT_EQ(PC::life, 2);
    EXPECT_TRUE(PC::isDie);
    // Long enough for the continue after the death to run, which clears isDie and lets the bunny
    // die again.
    Seconds(1.1f);
    EXPECT_FALSE(PC::isDie) << "the continue ran";
    EXPECT_EQ(Field("canDie"), "true");
  };
  auto gameOver = [] {
    EXPECT_EQ(PC::life, 0);
    EXPECT_TRUE(PC::isDie);
    EXPECT_FALSE(PC::start);
  };
  auto finished = [this] {
    EXPECT_TRUE(PC::finish);
    // Only a floor for the score, so the test does not hang on its exact value.
    EXPECT_GE(app->prefs().Read("best00"), 250);
    // Each key holds 1 although allEarned set 4 cups and 3 carrots: these are marks, not counts.
    for (const char* key : {"cup00", "life00", "carrot00", "map01"}) EXPECT_EQ(app->prefs().Read(key), 1) << key;
  };
  auto lastLife = [](UIManager*) { PC::life = 1; };
  auto allEarned = [this](UIManager*) {
    gm->cup = 4;
    PC::colletectedCarrot = 3;
  };
  // Runs a before b on the same HUD, so the run state is prepared first and the piece removed
  // after it. Both are copied into the returned lambda, which outlives this call.
  auto both = [](auto a, auto b) {
    return [a, b](UIManager* ui) {
      a(ui);
      b(ui);
    };
  };

  const Case cases[] = {
      {"carrot without its sound", noClip(0), "Carrot1", carrotCounted},
      {"carrot without the meter",
       [](UIManager* ui) { ui->carrotStatus = nullptr; }, "Carrot1", carrotCounted},
      {"carrot without the HUD", noHud, "Carrot1", carrotCounted},
      {"cup without its sound", noClip(1), "Cup1", cupCounted},
      {"cup without its HUD icon",
       [](UIManager* ui) { ui->cupImage[0] = nullptr; }, "Cup1", cupCounted},
      {"cup without the HUD", noHud, "Cup1", cupCounted},
      {"check point without its sound", noClip(2), "CheckPoint1", pointCounted},
      {"check point without any sound", noEffects, "CheckPoint1", pointCounted},
      {"death without its sound", noClip(3), "Dead", died},
      {"death without the HUD", noHud, "Dead", died},
      {"game over without its sound", both(lastLife, noClip(4)), "Dead", gameOver},
      {"game over without the panel",
       both(lastLife, [](UIManager* ui) { ui->finishGame = ui->loseGame = nullptr; }), "Dead", gameOver},
      {"finish without its sound", both(allEarned, noClip(4)), "Finish", finished},
      {"finish without the score texts",
       both(allEarned, [](UIManager* ui) { ui->gameScore = ui->bestScore = nullptr; }), "Finish",
       finished},
      {"finish without the record icons",
       both(allEarned,
            [](UIManager* ui) {
              ui->fullCup = nullptr;
              ui->noSlamSpr.clear();
              ui->levelorCheckPointBtn = nullptr;
            }),
       "Finish", finished},
      {"finish without the HUD", both(allEarned, noHud), "Finish", finished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh boot for each case, since the one before left null pointers and changed counters
    // behind.
    Boot({{"carrot", 10}});
    PC::start = true;
    // Has to follow Boot, so that the piece is taken from this case's HUD and not from the last
    // one's.
    c.remove(ui);
    // The std::string makes this compare the text; two const char pointers would compare
    // addresses.
    if (std::string(c.touch) == "Dead") {
      // Against the hazard's left side, so the contact pushes it nowhere.
      Put(Obj("Dead")->position() - plat::Vec3(0.85f, 0, 0));
      app->Step();
    } else {
      PutOn(c.touch);
    }
    c.check();
  }
}

// The body and the ground-check point are the character's movement: a scene
// that leaves one unbound does not load, and says which.
TEST_F(ProgressFirst, ACharacterWithoutItsBodyOrGroundPointDoesNotLoad) {
  Boot();
  for (const char* field : {"_body", "checkGroundPos"}) {
    // Binds the other field correctly, so the load can fail only over the one under test. For
    // "_body" the file binds checkGroundPos to "Runner/Feet"; for checkGroundPos it binds _body to
    // ".".
    const std::string other = std::string(field) == "_body" ? "checkGroundPos" : "_body";
    const std::string text = R"({"format": 1, "objects": [{"name": "Runner", "children": [{"name": "Feet"}],
        "components": [{"type": "RigidBody"}, {"type": "PlayerController", ")" +
                             other + R"(": )" + (other == "_body" ? R"(".")" : R"("Runner/Feet")") + "}]}]}";
    auto doc = plat::ParseJson(text);
    // A slip in the text built above stops the test here instead of passing as a refused load.
    ASSERT_TRUE(doc.ok) << doc.error;
    // Taken before the build, so that a half-built Runner or Feet left in the world would show as
    // a higher count.
    const size_t before = app->world().objectCount();
    std::string error;
    EXPECT_FALSE(plat::SceneLoader::Build(app->world(), doc.value, "Runner.json", error)) << field;
    for (const std::string& m : {std::string("Runner.json"), std::string("'Runner'"), std::string(field)})
      EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
    EXPECT_EQ(app->world().objectCount(), before) << "nothing of the file is left";
  }
}

}  // namespace
