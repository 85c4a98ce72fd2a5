/*
 * Puts the bunny onto the props of the test scene and checks what each contact does to the
 * character, the HUD and the store. PutOn moves it there and steps once, so the physics reports
 * the touch; Reenter leaves first, because an effect comes with the start of a contact. Level and
 * map are set before Boot, which copies them into the selection, while lives, cups and check
 * points are set after it, since a new app resets the statics. A finish draws a random score,
 * which FinishWithScore steers through the seed.
 */
#include "game/services/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/game/play/PlayFixture.h"

namespace {

using mdtest::PlayFixture;

class Contacts : public PlayFixture {
 protected:
  // Leaves whatever the bunny touches for a frame, then touches `prop` again.
  void Reenter(const std::string& prop) {
    // This point is clear of the ground and of the row of props at y = 30. The frame spent here
    // ends the old contact; without it the next touch would be no new entry.
    Put({0, 10, 0});
    app->Step();
    PutOn(prop);
  }
  // A seed whose next score draw is `score`, so a finish can be steered.
  static uint64_t SeedFor(int score) {
    // Tries seeds from 1 upwards and has no upper end, so the score must be one that Range(250,
    // 299) can return. The test draw uses up the number it found, which is why the caller seeds
    // again.
    for (uint64_t s = 1;; ++s) {
      plat::Random::Seed(s);
      if (plat::Random::Range(250, 299) == score) return s;
    }
  }
  // Seeds last, right before the step, so the finish's draw is the first from that seed. A draw
  // placed ahead of it in the same frame would change the score.
  void FinishWithScore(int score) {
    const uint64_t s = SeedFor(score);
    Put(Obj("Finish")->position());
    plat::Random::Seed(s);
    app->Step();
    ASSERT_TRUE(PlayerController::finish);
  }
  // The names are the ones WireHud loads: for fullCup p2 is missed and p3 earned, for noSlam p3 is
  // missed and p4 earned. The same p3 therefore means opposite things on the two images.
  std::string Shown(plat::UIImage* img) { return img->sprite() ? img->sprite()->assetName() : "none"; }
};

TEST_F(Contacts, ACarrotCountsOnEveryEntryUntilItsAnimationHidesIt) {
  Boot({{"carrot", 10}});
  PutOn("Carrot1");
  EXPECT_EQ(Field("colletectedCarrot"), "1");
  EXPECT_EQ(app->prefs().Read("carrot"), 11) << "the currency grows at once";
  EXPECT_NEAR(ui->carrotStatus->fillAmount, 1.0f / 3, 1e-5);
  EXPECT_TRUE(Anim("Carrot1")->enabled()) << "the collect animation is switched on";
  // The carrot can still be touched until its animation hides it, so the total goes from 10 to 11
  // to 12 with one carrot. The map has three, hence the meter at a third after the first.
  Reenter("Carrot1");
  EXPECT_EQ(Field("colletectedCarrot"), "2");
  EXPECT_EQ(app->prefs().Read("carrot"), 12);
  Seconds(0.3f);  // the collect animation ends in Hide
  EXPECT_FALSE(Active("Carrot1"));
  Reenter("Finish");
  EXPECT_FALSE(app->prefs().Has("carrot00")) << "2 of 3: no carrot record, and 3 taken twice would not earn it either";
}

// A total at the 32-bit maximum stays there; the run's own count still grows.
TEST_F(Contacts, ACarrotOnAFullTotalLeavesTheMaximum) {
  // One more would overflow a signed 32-bit total.
  Boot({{"carrot", INT32_MAX}});
  PutOn("Carrot1");
  EXPECT_EQ(Field("colletectedCarrot"), "1");
  EXPECT_EQ(app->prefs().Read("carrot"), INT32_MAX);
  EXPECT_TRUE(plat::Log::Contains("Carrot total 2147483647"));
}

TEST_F(Contacts, AMapWithoutCarrotsFillsTheMeterWithTheFirstAndEarnsTheRecordWithNone) {
  map = 1;  // "carrot": 0
  Boot();
  // The finish comes first, while the run's count is still 0 and equals the map's.
  PutOn("Finish");
  EXPECT_EQ(app->prefs().Read("carrot01"), 1) << "0 taken equals 0 in the map";
  PutOn("Carrot1");
  // One carrot over a map count of 0 must give a full meter rather than a division by zero.
  EXPECT_FLOAT_EQ(ui->carrotStatus->fillAmount, 1.0f);
}

TEST_F(Contacts, ASecondCupWithinTheLockOnlyPlaysItsSound) {
  Boot();
  PutOn("Cup1");
  EXPECT_EQ(gm->cup, 1);
  EXPECT_EQ(Anim("Canvas/Cup1")->currentState(), "getcup1");
  EXPECT_EQ(Anim("Cup1")->currentState(), "cupdisappear");
  // The field reads opposite to its name: true while further cups are locked out, false once the
  // next one may be taken.
  EXPECT_EQ(Field("canGetCup"), "true");

  Seconds(0.4f);
  PutOn("Cup2");
  EXPECT_EQ(gm->cup, 1);
  EXPECT_EQ(Anim("Cup2")->currentState(), "idle") << "the second cup stays in the map";
  EXPECT_FALSE(Active("Cup1")) << "the first one's animation removed it";
  EXPECT_TRUE(Active("Cup2"));

  // Together with the 0.4 s before, this makes a full second after the first cup, when the lock is
  // open again.
  Seconds(0.6f);
  EXPECT_EQ(Field("canGetCup"), "false");
  // The bunny is still on the cup from before, so it has to leave and come back for the contact to
  // count.
  Reenter("Cup2");
  EXPECT_EQ(gm->cup, 2);
  EXPECT_EQ(Anim("Canvas/Cup2")->currentState(), "getcup2");
}

TEST_F(Contacts, AFifthCupCountsWithoutAnIconAndSpoilsTheCupRecord) {
  Boot();
  // There are four icons, so the fifth cup has none to animate. The record needs exactly four, and
  // five miss it.
  gm->cup = 4;
  PutOn("Cup1");
  EXPECT_EQ(gm->cup, 5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Anim("Canvas/Cup" + std::to_string(i))->currentState(), "idle");
  EXPECT_EQ(Anim("Cup1")->currentState(), "cupdisappear");
  FinishWithScore(260);
  EXPECT_EQ(Shown(ui->fullCup), "p2");
  EXPECT_FALSE(app->prefs().Has("cup00"));
}

TEST_F(Contacts, CheckPointsCountOnceAndNotAfterTheSkip) {
  Boot();
  // While the skip is marked as used, a pass neither counts nor switches the collider off, so the
  // same point can still count later.
  gm->useCheckPoint = true;
  PutOn("CheckPoint1");
  EXPECT_EQ(PlayerController::currentPoint, 0);
  EXPECT_TRUE(Obj("CheckPoint1")->Get<plat::Collider>()->enabled());

  gm->useCheckPoint = false;
  Reenter("CheckPoint1");
  EXPECT_EQ(PlayerController::currentPoint, 1);
  EXPECT_FALSE(Obj("CheckPoint1")->Get<plat::Collider>()->enabled());
  // The first counted pass disabled the collider, and that is what keeps this one from counting.
  Reenter("CheckPoint1");
  EXPECT_EQ(PlayerController::currentPoint, 1);
}

TEST_F(Contacts, ASpringThrowsTheBunnyUpAndKeepsItsPushedLookAfterwards) {
  Boot();
  gm->springs = plat::AssetLibrary::Get().Load<plat::Sprite>("p1");
  PutOn("Spring");
  EXPECT_EQ(Anim("Spring")->currentState(), "Spring");
  EXPECT_FLOAT_EQ(pc->_body->velocity().y, 40);
  // Outlasts the push animation. Its end switches the animator off and leaves the sprite from
  // gm->springs in place.
  Seconds(0.3f);  // PushComplete
  EXPECT_FALSE(Anim("Spring")->enabled());
  EXPECT_EQ(Obj("Spring")->Get<plat::SpriteRenderer>()->sprite->assetName(), "p1");
  Reenter("Spring");
  EXPECT_FLOAT_EQ(pc->_body->velocity().y, 40) << "the bounce stays without the animation";
}

// Dies at the hazard, then returns after 1 s to the start entry or the reached check point.
TEST_F(Contacts, ADeathWithLivesLeftContinuesFromTheStartOrTheCheckPoint) {
  // The point picks the way back: 0 leads to the start, 2 to that check point, and 3 exceeds the
  // map's two, so the bunny stays where it was flung. The log line tells which branch ran, also
  // when nothing moved.
  struct Case {
    int map;
    int lives;
    int point;
    bool moved;
    float x, y;
    const char* line;
  } cases[] = {{3, 3, 0, true, -4, -0.5f, "CONTINUE 111111"},  // entry 0's start, whatever the map
               {3, 2, 2, true, 23, -0.3f, "CONTINUE 22222"},   // the map's own check point 2
               {0, 3, 3, false, 0, 0, "CONTINUE 22222"}};      // beyond the map's two: stays
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    map = c.map;
    Boot();
    PlayerController::life = c.lives;
    PlayerController::currentPoint = c.point;
    PlayerController::start = true;
    // Set so that the death has a slide flag to clear.
    pc->_anim->SetBool("Slide", true);
    // Against the hazard's left side, so the contact pushes it nowhere.
    const plat::Vec3 at = Obj("Dead")->position() - plat::Vec3(0.5f + 0.35f, 0, 0);
    plat::Log::ClearCapture();
    Put(at);
    app->Step();
    EXPECT_TRUE(plat::Log::Contains("DIED"));
    EXPECT_EQ(PlayerController::life, c.lives - 1);
    EXPECT_TRUE(PlayerController::isDie);
    EXPECT_TRUE(PlayerController::start);
    EXPECT_FALSE(pc->_anim->GetBool("Slide"));

    // A hazard in the dying second only clears the slide flags.
    pc->_anim->SetBool("Slide1", true);
    // Handed over directly instead of moving the bunny, which would disturb the fling being
    // measured. The life count must not drop twice for one death.
    plat::Contact hazard;
    hazard.otherTag = "dead";
    pc->OnContactStart(hazard);
    EXPECT_EQ(PlayerController::life, c.lives - 1);
    EXPECT_FALSE(pc->_anim->GetBool("Slide1"));
    // Spun and flung 5 up and 5 right of where it died.
    Seconds(0.5f);
    EXPECT_NEAR(bunny->euler().z, -150, 1e-3);
    EXPECT_NEAR(bunny->position().x, at.x + 5, 0.02f);
    EXPECT_NEAR(bunny->position().y, at.y + 5, 0.02f);
    const plat::Vec3 flung = bunny->position();

    // Completes the second after which the run continues. Until then isDie stays true; now it and
    // start are both cleared.
    Seconds(0.5f);
    EXPECT_TRUE(plat::Log::Contains("CONTINUE" + std::to_string(c.point)));
    EXPECT_TRUE(plat::Log::Contains(c.line));
    EXPECT_FALSE(PlayerController::isDie);
    EXPECT_FALSE(PlayerController::start) << "waits for a new start";
    EXPECT_EQ(Field("canDie"), "true");
    if (c.moved) {
      EXPECT_NEAR(bunny->position().x, c.x, 0.05f);
      EXPECT_NEAR(bunny->position().y, c.y, 0.05f);
      EXPECT_NEAR(bunny->euler().z, 0, 1e-3);
    } else {
      // Neither position nor turn is reset in this case, so the bunny keeps the -150 degrees of
      // its fling.
      EXPECT_NEAR(bunny->position().x, flung.x, 0.05f);
      EXPECT_NEAR(bunny->euler().z, -150, 1e-3);
    }
  }
}

TEST_F(Contacts, TheLastLifeEndsInTheGameOverPanel) {
  Boot();
  PlayerController::life = 1;
  PlayerController::start = true;
  AudioManager* audio = AudioManager::audioManager;
  ASSERT_TRUE(audio->audioMan->isPlaying());
  plat::Log::ClearCapture();
  PutOn("Dead");
  EXPECT_EQ(PlayerController::life, 0);
  // Here start falls at once, whereas a death with lives left keeps it true until the continue.
  EXPECT_FALSE(PlayerController::start);
  EXPECT_TRUE(PlayerController::isDie);
  EXPECT_FALSE(audio->audioMan->isPlaying());
  EXPECT_TRUE(Active("Canvas/FinishGame"));
  EXPECT_TRUE(Active("Canvas/FinishGame/LoseGame"));
  for (const char* hidden : {"WinButtons", "LoseButtons", "Score", "Achivement", "TotalRespawn"})
    EXPECT_FALSE(Active(std::string("Canvas/FinishGame/") + hidden)) << hidden;
  // Past the 1 s at which a continue would have come.
  Seconds(1.5f);
  EXPECT_TRUE(PlayerController::isDie) << "no continue after the last life";
  EXPECT_FALSE(plat::Log::Contains("CONTINUE0"));
}

TEST_F(Contacts, ReviveMakesTheBunnyMortalAgainWithOneLife) {
  Boot();
  PlayerController::life = 1;
  PutOn("Dead");
  ASSERT_EQ(PlayerController::life, 0);
  // The fling moves the bunny for half a second and would carry it off the place Reenter puts it.
  Seconds(0.6f);  // the fling is over
  Reenter("Dead");
  // Without the guard the count would drop to -1. Revive gives one life back and opens the guard,
  // so the next touch kills again.
  EXPECT_EQ(PlayerController::life, 0) << "without a revive the guard stays shut";
  pc->Revive();
  EXPECT_EQ(PlayerController::life, 1);
  EXPECT_EQ(Field("canDie"), "true");
  Reenter("Dead");
  EXPECT_EQ(PlayerController::life, 0);
}

TEST_F(Contacts, TheFinishShowsThePanelAndWritesTheRecords) {
  Boot({{"carrot", 0}});
  // Four cups, the map's three carrots and no life lost earn the three records together.
  gm->cup = 4;
  SetField("colletectedCarrot", "3");
  FinishWithScore(270);
  EXPECT_TRUE(Active("Canvas/FinishGame/WinGame"));
  EXPECT_FALSE(Active("Canvas/FinishGame/TotalRespawn"));
  EXPECT_FALSE(Active("Canvas/FinishGame/WinButtons"));
  EXPECT_EQ(Shown(ui->levelorCheckPointBtn), "p0");
  EXPECT_EQ(ui->gameScore->text, "270");
  EXPECT_EQ(ui->bestScore->text, "270");
  EXPECT_EQ(Shown(ui->fullCup), "p3");
  EXPECT_EQ(Shown(ui->noSlam), "p4");
  // map01 is the next map of level 0. A next level is not opened here, since that takes map 9.
  for (const char* key : {"cup00", "life00", "carrot00", "map01"}) EXPECT_EQ(app->prefs().Read(key), 1) << key;
  EXPECT_EQ(app->prefs().Read("best00"), 270);
  EXPECT_FALSE(app->prefs().Has("level1"));
  EXPECT_TRUE(PlayerController::finish);
}

TEST_F(Contacts, TheBestScoreIsRewrittenWhenReachedAndKeptWhenMissed) {
  struct Case {
    int score, best;
  } cases[] = {{280, 280}, {279, 280}, {281, 281}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Boot({{"best00", 280}});
    PlayerController::life = 2;
    FinishWithScore(c.score);
    EXPECT_EQ(ui->gameScore->text, std::to_string(c.score));
    EXPECT_EQ(ui->bestScore->text, std::to_string(c.best));
    EXPECT_EQ(app->prefs().Read("best00"), c.best);
    EXPECT_EQ(Shown(ui->noSlam), "p3") << "a life was lost";
    EXPECT_FALSE(app->prefs().Has("life00"));
  }
}

TEST_F(Contacts, FinishingMapNineUnlocksTheNextLevel) {
  struct Case {
    int level;
    bool map9Stored;
    const char* levelKey;
    const char* mapKey;
  } cases[] = {{0, true, "level1", "map10"}, {2, true, "level3", "map30"}, {1, false, "level2", "map20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelKey);
    level = c.level;
    map = 9;
    std::vector<std::pair<std::string, int>> presets;
    if (c.map9Stored) presets.push_back({"map" + std::to_string(c.level) + "9", 1});
    Boot(presets);
    FinishWithScore(255);
    EXPECT_EQ(app->prefs().Read("map" + std::to_string(c.level) + "10"), 1) << "the key nothing reads";
    EXPECT_EQ(app->prefs().Has(c.levelKey), c.map9Stored);
    EXPECT_EQ(app->prefs().Has(c.mapKey), c.map9Stored);
  }
}

}  // namespace
