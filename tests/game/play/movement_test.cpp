#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Toast.h"
#include "tests/game/play/PlayFixture.h"

namespace {

using mdtest::PlayFixture;
using plat::Key;

class Movement : public PlayFixture {};

// Stored skins 0 to 4 pick the sprites p0 to p4. With -1 or 5, just outside that range, all five
// parts keep p5.
TEST_F(Movement, SetUpTakesTheStoredSkinOrKeepsTheScenesSprites) {
  struct Case {
    int stored;
    const char* body;  // expected sprite on every part
  } cases[] = {{0, "p0"}, {3, "p3"}, {4, "p4"}, {-1, "p5"}, {5, "p5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Boot({{"bunny", c.stored}});
    for (const char* part : {"Body", "LeftLeg", "RightLeg", "LeftHand", "RightHand"})
      EXPECT_EQ(Obj(std::string("Bunny/") + part)->Get<plat::SpriteRenderer>()->sprite->assetName(), c.body) << part;
    // Element 1 of the textures, whatever the skin.
    EXPECT_EQ(pc->materialBunny->mainTexture, pc->bunnyTexture[1]);
    EXPECT_EQ(PlayerController::life, 3);
    EXPECT_EQ(pc->totalCarrotOfCurrentMap, 3) << "map 0 gives its count as digits";
    EXPECT_EQ(Field("canDie"), "true");
  }
}

// A map that cannot be played ends its attempt at once as a game over, with
// the reason on screen: never an immortal bunny or one falling forever.
TEST_F(Movement, AMapWithoutContentOrCarrotCountEndsTheAttempt) {
  // Level and map count from 0, while the messages count maps from 1: map 2 is reported as "Map
  // 3". Level 3 with map 0 asks for template "30".
  struct Case {
    int level, map;
    const char* says;
  } cases[] = {
      {0, 2, "Map 3 has no level data"},      // its "carrot" is not a number
      {3, 0, "Map 1 could not be loaded"},    // no template "30"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    level = c.level;
    map = c.map;
    Boot();
    EXPECT_EQ(plat::Toast::current(), c.says);
    EXPECT_EQ(Field("canDie"), "false");
    EXPECT_EQ(PlayerController::life, 0);
    EXPECT_TRUE(PlayerController::isDie);
    UIManager* ui = UIManager::_uiManager;
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->finishGame->activeInHierarchy() && ui->loseGame->activeInHierarchy());
    Seconds(1);
    EXPECT_EQ(PlayerController::life, 0) << "nothing more happens to the run";
  }
}

// Half a second is 30 frames: sprinting at 10 units a second covers 5 units, and the plain run at
// 5 covers 2.5. Releasing D ends only the sprint, so start stays true.
TEST_F(Movement, DStartsAndSprintsReleasingKeepsTheRunAtFive) {
  Boot();
  Seconds(0.5f);  // settle on the ground
  ASSERT_TRUE(pc->isGround);
  EXPECT_FALSE(PlayerController::start);
  const float x0 = bunny->position().x;
  Seconds(0.5f);
  EXPECT_NEAR(bunny->position().x, x0, 1e-3) << "no run before the start";

  Key(Key::D, true);
  EXPECT_TRUE(PlayerController::start);
  EXPECT_TRUE(pc->isFast);
  float x = bunny->position().x;
  Frames(30);
  EXPECT_NEAR(bunny->position().x - x, 10 * 0.5f, 0.05f);
  EXPECT_EQ(pc->_anim->currentState(), "moveFast");

  Key(Key::D, false);
  EXPECT_FALSE(pc->isFast);
  EXPECT_TRUE(PlayerController::start);
  x = bunny->position().x;
  Frames(30);
  EXPECT_NEAR(bunny->position().x - x, 5 * 0.5f, 0.05f);
}

TEST_F(Movement, TheRunStopsWhileDyingAfterTheFinishAndAtTimeScaleZero) {
  Boot();
  Seconds(0.5f);
  plat::Time::SetTimeScale(0);
  Key(Key::D, true);
  EXPECT_TRUE(PlayerController::start) << "a key-down still counts while frozen";
  float x = bunny->position().x;
  Frames(30);
  EXPECT_FLOAT_EQ(bunny->position().x, x);
  // Time must run again here, or the loop below would see a still bunny whatever the flags did.
  plat::Time::SetTimeScale(1);

  // D is still held and start is true, so each flag has to stop the run on its own; it is cleared
  // before the next is tried.
  for (bool* flag : {&PlayerController::isDie, &PlayerController::finish}) {
    *flag = true;
    x = bunny->position().x;
    Frames(10);
    EXPECT_NEAR(bunny->position().x, x, 1e-3);
    *flag = false;
  }
}

// Feet 0.15 above the bridge lie within both reaches; 0.25 only within the
// keyboard's 0.3; 0.6 within neither. The bridge's top is at y = 4.2.
TEST_F(Movement, KeyboardJumpAndOnScreenJumpDifferInReachAndStrength) {
  struct Case {
    const char* what;
    float feetAboveBridge;  // < 0: standing on the ground instead
    bool keyboard;
    float expectedVy;  // 0: refused
  } cases[] = {
      {"key, ground", -1, true, 13.5f},    {"Jump, ground", -1, false, 12},
      {"key, 0.15", 0.15f, true, 13.5f},   {"Jump, 0.15", 0.15f, false, 12},
      {"key, 0.25", 0.25f, true, 13.5f},   {"Jump, 0.25", 0.25f, false, 0},
      {"key, 0.6", 0.6f, true, 0},         {"Jump, 0.6", 0.6f, false, 0},
  };
  Boot();
  Seconds(0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.feetAboveBridge < 0) {
      Put({-6, -0.5f, 0}, false);
      Seconds(0.3f);
    } else {
      // The pivot is 0.7 above the feet, so a gap of 0.15 puts it at 4.2 + 0.15 + 0.7 = 5.05.
      Put({-15, 4.2f + c.feetAboveBridge + 0.7f, 0});
      app->Step();
      // The jumps at 0.15 and the key's at 0.25 succeed although isGround is false, so their reach
      // is separate from that flag.
      ASSERT_FALSE(pc->isGround);
    }
    // A known state and a raised flag let both outcomes show: a refused jump leaves them, an
    // accepted one replaces the state and clears Slide.
    pc->_anim->Play("run");
    pc->_anim->SetBool("Slide", true);
    if (c.keyboard) {
      Key(Key::A, true);
      Key(Key::A, false);
    } else {
      pc->Jump();
    }
    if (c.expectedVy == 0) {
      EXPECT_NEAR(pc->_body->velocity().y, 0, 1.0f);
      EXPECT_EQ(pc->_anim->currentState(), "run");
      EXPECT_TRUE(pc->_anim->GetBool("Slide"));
      continue;
    }
    if (!c.keyboard) EXPECT_FLOAT_EQ(pc->_body->velocity().y, c.expectedVy);
    else EXPECT_NEAR(pc->_body->velocity().y, c.expectedVy, 1.0f);  // one physics step has pulled since
    const std::string state = pc->_anim->currentState();
    // jumpType counts from 0 and the states from 1, so type 2 plays jump3.
    EXPECT_EQ(state, "jump" + std::to_string(std::stoi(Field("jumpType")) + 1));
    EXPECT_FALSE(pc->_anim->GetBool("Slide")) << "every jump clears Slide";
  }
}

// The maps hang low beams over hazard rows and islands (tools/maps/build_maps.py, ROOF_CLEAR*):
// the on-screen jump passes under them untouched, the A key's higher jump meets the beam and comes
// down after about the on-screen jump's air time, so under a beam the two controls fly alike.
TEST_F(Movement, ALowBeamCapsTheKeyJumpAndLeavesTheOnScreenJumpAlone) {
  Boot();
  plat::SceneObject* beam = app->world().CreateObject("Beam");
  auto* box = beam->Add<plat::BoxCollider>();
  box->size = {6, 0.5f};
  box->offset = {0, 0.25f};  // the object's origin is the beam's underside
  beam->SetPosition({-6, 100, 0});
  struct Flight {
    int frames = 0;
    float top = -1e9f;  // highest head, above the ground
  };
  float ground = 0;
  auto fly = [&](bool keyboard, float clear) {
    Put({-6, -0.5f, 0}, false);
    Seconds(0.3f);
    ground = bunny->position().y - 0.6f;  // the bunny's box reaches 0.6 below its origin
    beam->SetPosition({-6, clear > 0 ? ground + clear : 100, 0});
    app->Step();
    if (keyboard) {
      Key(Key::A, true);
      Key(Key::A, false);
    } else {
      pc->Jump();
    }
    Flight f;
    for (int k = 0; k < 120; ++k) {
      f.top = std::max(f.top, bunny->position().y + 0.5f - ground);
      if (k > 3 && pc->isGround && std::fabs(pc->_body->velocity().y) < 0.5f) break;
      app->Step();
      ++f.frames;
    }
    return f;
  };
  const Flight keyFree = fly(true, 0), touchFree = fly(false, 0);
  EXPECT_GE(keyFree.frames, touchFree.frames + 3) << "without a beam the A key's jump is the longer";
  EXPECT_GT(keyFree.top, 3.2f);
  EXPECT_LT(touchFree.top, 2.95f);
  for (float clear : {3.15f, 3.25f}) {
    SCOPED_TRACE("beam " + std::to_string(clear) + " above the ground");
    const Flight key = fly(true, clear), touch = fly(false, clear);
    EXPECT_EQ(touch.frames, touchFree.frames) << "the on-screen jump passes under the beam";
    EXPECT_LE(key.top, clear + 0.02f) << "the head stops at the beam";
    EXPECT_LT(key.frames, keyFree.frames - 1) << "the beam shortens the A key's jump";
    EXPECT_LE(key.frames, touch.frames + 1) << "capped, it lasts about the on-screen jump's time";
    EXPECT_GE(key.frames, touch.frames - 6) << "and still clears a gap the on-screen jump clears";
  }
}

TEST_F(Movement, TheJumpAnimationsAreAllUsedRoughlyEvenly) {
  Boot();
  Seconds(0.5f);
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 90; ++i) {
    pc->Jump();
    ++seen[std::stoi(Field("jumpType"))];
    Put({-6, -0.5f, 0}, false);
    app->Step();
  }
  // An even split would be 30 each; more than 10 leaves wide room for an uneven draw.
  for (int n : seen) EXPECT_GT(n, 10);
}

TEST_F(Movement, OneJumpAnimationPerAirborneSprintPhase) {
  Boot();
  Seconds(0.5f);
  pc->StartSprint();
  Frames(2);
  ASSERT_EQ(pc->_anim->currentState(), "moveFast");
  pc->_anim->SetBool("Slide", true);
  Put({0, 8, 0}, false);  // off a ledge: in the air, falling
  app->Step();
  EXPECT_EQ(Field("checkJump"), "true");
  const std::string chosen = pc->_anim->currentState();
  EXPECT_TRUE(chosen == "jump1" || chosen == "jump2" || chosen == "jump3") << chosen;
  EXPECT_TRUE(pc->_anim->GetBool("Slide")) << "the sprint's jump animation leaves Slide alone";
  // Forcing run makes a second choice visible, as it would replace this state within the ten
  // frames.
  pc->_anim->Play("run");
  Frames(10);
  EXPECT_EQ(pc->_anim->currentState(), "run") << "no second choice in the same phase";
  Seconds(1.0f);  // lands
  ASSERT_TRUE(pc->isGround);
  EXPECT_EQ(Field("checkJump"), "false");
  EXPECT_EQ(pc->_anim->currentState(), "moveFast");
}

// A sprint shows one pose per airborne phase and none on the floor. A bridge
// is floor: before, stepping onto one at a sprint started a random jump pose,
// a somersault one time in three. A keyed jump keeps its own pose while it
// rises: before, the feet still reached the ground for a frame, the run cycle
// cut in and a second pose was drawn.
TEST_F(Movement, ASprintTakesNoPoseOnABridgeAndOnePosePerJump) {
  struct Case {
    const char* what;
    plat::Vec3 at;
    bool jump;
  } cases[] = {
      {"a keyed jump", {-6, -0.5f, 0}, true},
      {"across the bridge", {-16.8f, 4.2f + 0.7f, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boot();
    Seconds(0.5f);
    pc->StartSprint();
    Put(c.at, false);
    Seconds(0.2f);
    ASSERT_EQ(pc->_anim->currentState(), "moveFast");
    Put(c.at, false);
    std::string pose;
    if (c.jump) {
      Key(Key::A, true);
      pose = pc->_anim->currentState();
      ASSERT_NE(pose, "moveFast");
    }
    for (int i = 0; i < 20; ++i) {
      app->Step();
      EXPECT_EQ(pc->_anim->currentState(), c.jump ? pose : "moveFast") << "frame " << i;
    }
  }
}

TEST_F(Movement, SlopeStartsTiltAndStraightenOverTheirTimes) {
  struct Case {
    const char* trigger;
    float angle;
    bool fastIn;
    float inTime;
    bool fastOut;
    float outTime;
  } cases[] = {
      {"SlopeDown", -28, true, 0.2f, false, 0.3f},
      {"SlopeUp", 28, false, 0.4f, true, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    Boot();
    // Finished, so a held sprint does not set it going: the bunny stays on the trigger.
    PlayerController::finish = true;
    pc->isFast = c.fastIn;
    PutOn(c.trigger);
    Seconds(c.inTime / 2);
    EXPECT_NEAR(bunny->euler().z, c.angle / 2, 2.5f);
    Seconds(c.inTime / 2);
    EXPECT_NEAR(bunny->euler().z, c.angle, 1e-3);

    pc->isFast = c.fastOut;
    Put({0, 10, 0});
    app->Step();  // leaves
    Seconds(c.outTime / 2);
    EXPECT_NEAR(bunny->euler().z, c.angle / 2, 2.5f);
    Seconds(c.outTime / 2);
    EXPECT_NEAR(bunny->euler().z, 0, 1e-3);
  }
}

TEST_F(Movement, TheRunFollowsTheTilt) {
  Boot();
  Put({0, 10, 0});
  bunny->SetEuler({0, 0, -28});
  // Started without sprinting, so the speed is 5. One second at -28 degrees gives x = 4.41 and y =
  // 10 - 2.35 = 7.65; the run alone moves the bunny, with no fall in the expected height.
  PlayerController::start = true;
  Seconds(1);
  const float a = -28 * plat::kDegToRad;
  EXPECT_NEAR(bunny->position().x, 5 * std::cos(a), 0.02f);
  EXPECT_NEAR(bunny->position().y, 10 + 5 * std::sin(a), 0.02f);
}

TEST_F(Movement, SlopeSurfacesSetTheSlideFlagsAndTheSlopeEndClearsThem) {
  Boot();
  plat::Animator* a = pc->_anim;
  PutOn("SurfaceDown");
  EXPECT_TRUE(a->GetBool("Slide"));
  EXPECT_FALSE(a->GetBool("Slide1"));
  PutOn("SurfaceFlat");
  EXPECT_TRUE(a->GetBool("Slide1"));
  PutOn("SlopeEnd");
  EXPECT_FALSE(a->GetBool("Slide"));
  EXPECT_FALSE(a->GetBool("Slide1"));

  // CheckGround sets Slide only on a bridge.
  Put({-15, 4.2f + 0.05f + 0.7f, 0});
  pc->CheckGround();
  EXPECT_TRUE(a->GetBool("Slide"));
  // Cleared by hand, so that a true after the next call could only come from CheckGround.
  a->SetBool("Slide", false);
  Put({0, 10, 0});
  pc->CheckGround();
  EXPECT_FALSE(a->GetBool("Slide"));
}

}  // namespace
