/*
 * Runs the player controller in the real gameplay scene, to check that its assets offer what the
 * code asks for by name: sprites, animator states, flags and buttons. OpenReal loads the scene
 * with a stored skin and finds the controller; Finger then sends touches to the buttons on the
 * canvas.
 */
#include <gtest/gtest.h>

#include "game/play/PlayerController.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/GameplayApp.h"

namespace {

using plat::InputEvent;

// The bunny and its run buttons as the shipped gameplay scene builds them.
class ShippedBunny : public mdtest::GameplayTest {
 protected:
  void OpenReal(int skin) {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    o.prefs = {{"bunny", skin}};
    Open(o);
    pc = app->world().FindFirst<PlayerController>();
    ASSERT_NE(pc, nullptr);
  }
  // Queues a touch at the button's place on screen and steps one frame, so the event has been
  // handled on return. The id tells one finger from another.
  void Finger(InputEvent::Type t, const std::string& button, int id) {
    auto p = app->ScreenPointOf(Find("Canvas/" + button));
    ASSERT_TRUE(p.has_value()) << button;
    plat::Input::QueuePointer(t, p->x, p->y, id);
    app->Step();
  }
  PlayerController* pc = nullptr;
};

TEST_F(ShippedBunny, EverySkinDressesAllFiveParts) {
  for (int skin = 0; skin < 5; ++skin) {
    SCOPED_TRACE(skin);
    OpenReal(skin);
    const std::string n = std::to_string(skin);
    EXPECT_EQ(pc->body->sprite->assetName(), "bunny/body" + n);
    EXPECT_EQ(pc->leftLeg->sprite->assetName(), "bunny/leftLeg" + n);
    EXPECT_EQ(pc->rightLeg->sprite->assetName(), "bunny/rightLeg" + n);
    EXPECT_EQ(pc->leftHand->sprite->assetName(), "bunny/leftHand" + n);
    EXPECT_EQ(pc->rightHand->sprite->assetName(), "bunny/rightHand" + n);
  }
}

TEST_F(ShippedBunny, ItsControllerHasTheStatesAndFlagsTheCodeNames) {
  OpenReal(0);
  EXPECT_EQ(pc->object()->tag(), "Player");
  ASSERT_NE(pc->checkGroundPos, nullptr);
  EXPECT_GE(pc->checkGroundPos->localPosition().y, -0.7f) << "the maps are built for feet at most 0.7 down";
  plat::Animator* a = pc->_anim;
  // Reading the state back after Play shows that the controller has a state of that name.
  for (const char* state : {"moveFast", "jump1", "jump2", "jump3"}) {
    a->Play(state);
    EXPECT_EQ(a->currentState(), state);
  }
  for (const char* flag : {"Slide", "Slide1"}) {
    a->SetBool(flag, true);
    EXPECT_TRUE(a->GetBool(flag)) << flag;
  }
  // A jump animation hands back to the run by itself.
  a->SetBool("Slide", false);
  a->SetBool("Slide1", false);
  // The loop left both flags on, so they are cleared before the jump's way back to run is watched.
  a->Play("jump2");
  Seconds(1);
  EXPECT_EQ(a->currentState(), "run");
  EXPECT_FALSE(Find("Bunny/Flash")->activeSelf()) << "the flash glow waits for its power-up";
}

TEST_F(ShippedBunny, OneThumbHoldsSprintWhileTheOtherJumps) {
  OpenReal(0);
  Seconds(2.5f);  // the start animation
  ASSERT_TRUE(pc->isGround);
  // Finger 1 stays down until the end, so finger 2's press and release must leave the sprint
  // alone.
  Finger(InputEvent::Type::PointerDown, "SprintButton", 1);
  EXPECT_TRUE(PlayerController::start);
  EXPECT_TRUE(pc->isFast);
  Seconds(0.3f);
  ASSERT_TRUE(pc->isGround);
  Finger(InputEvent::Type::PointerDown, "JumpButton", 2);
  EXPECT_GT(pc->_body->velocity().y, 10) << "the jump fires when the thumb lands";
  Finger(InputEvent::Type::PointerUp, "JumpButton", 2);
  EXPECT_TRUE(pc->isFast) << "still sprinting";
  Finger(InputEvent::Type::PointerUp, "SprintButton", 1);
  EXPECT_FALSE(pc->isFast);
  EXPECT_TRUE(PlayerController::start);
}

}  // namespace
