/*
 * Tests animation from two sides: animators playing in a loaded scene, and the JSON readers for
 * clips and controllers. The playback tests step the app in frames of 1/60 s, then read the result
 * from the scene objects themselves, with AnimMarks collecting the arguments of the events that
 * fired. The parsing tests need no app or scene: they hand JSON to FromJson, which gives either an
 * object or null with an error text. Expected times and positions follow from the frame counts, so
 * a changed step length would upset most of the numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIImage.h"
#include "tests/support/TestApp.h"

namespace {

// Records the animation events that reach its object.
class AnimMarks : public plat::Behaviour {
 public:
  std::vector<int> marks;
  // Publishes Mark under the name by which a clip event can call it as its op.
  static void Reflect(plat::ClassBuilder<AnimMarks>& c) { c.Op("Mark", &AnimMarks::Mark); }
  void Mark(int n) { marks.push_back(n); }
};
PLAT_REGISTER(AnimMarks);

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/anim");
    auto& lib = plat::AssetLibrary::Get();
    // The sprites go into the library before the scene loads, so the names look/a and look/b can
    // already be resolved when the animation needs them.
    lib.Put("look/a", std::make_unique<plat::Sprite>());
    lib.Put("look/b", std::make_unique<plat::Sprite>());
    ASSERT_TRUE(app->LoadScene("Anim"));
  }
  void TearDown() override { app.reset(); }

  // This and the two helpers below take a path that must exist in the scene, with the wanted
  // component on it; they use the result without a check. Marks returns a reference into the live
  // component, so it shows later events too.
  plat::SceneObject* Obj(const std::string& path) { return app->world().FindPath(path); }
  plat::Animator* Anim(const std::string& path) { return Obj(path)->Get<plat::Animator>(); }
  std::vector<int>& Marks(const std::string& path) { return Obj(path)->Get<AnimMarks>()->marks; }

  std::unique_ptr<plat::App> app;
};

TEST_F(AnimatorTest, NonLoopingEventsFireOncePerPlayAndAgainAfterPlay) {
  plat::Animator* a = Anim("Popper");
  ASSERT_EQ(a->currentState(), "pop");
  app->StepFrames(1);
  EXPECT_EQ(Marks("Popper"), std::vector<int>{0}) << "the event at time 0 fires on the first advance";
  app->StepFrames(40);
  EXPECT_EQ(Marks("Popper"), (std::vector<int>{0, 1, 2}));
  // A clip that does not loop stops at 1, whereas a looping one keeps counting its passes, as the
  // next test shows with 4.2.
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1.0f);
  EXPECT_EQ(Obj("Popper")->localScale().x, 1.0f) << "holds its last frame";
  app->StepFrames(60);
  EXPECT_EQ(Marks("Popper"), (std::vector<int>{0, 1, 2})) << "an ended clip fires nothing more";

  // Play on the state that is already current starts it over and lets its events fire again, so
  // the marks grow by a second 0, 1, 2.
  a->Play("pop");
  app->StepFrames(1);
  EXPECT_LT(Obj("Popper")->localScale().x, 0.1f) << "Play restarts from the beginning";
  app->StepFrames(40);
  EXPECT_EQ(Marks("Popper"), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(AnimatorTest, LoopingEventsFireOncePerLoop) {
  plat::Animator* a = Anim("Popper");
  a->Play("spin");
  app->StepFrames(63);  // 1.05 s of a 0.25 s loop with its event at 0.1
  // The event falls due at 0.1, 0.35, 0.6 and 0.85 s; the fifth would come at 1.1 s, just after
  // the 1.05 s stepped here. The whole part of 4.2 below counts the finished passes.
  EXPECT_EQ(Marks("Popper"), (std::vector<int>{7, 7, 7, 7}));
  EXPECT_NEAR(a->normalizedTime(), 4.2f, 0.01f);
  EXPECT_NEAR(Obj("Popper")->localEuler().z, 18.0f, 0.5f) << "0.05 s into the fifth pass";
}

TEST_F(AnimatorTest, BoolTransitionsSwitchStateOnTheNextFrame) {
  plat::Animator* a = Anim("Runner");
  app->StepFrames(3);
  EXPECT_EQ(a->currentState(), "idle");
  a->SetBool("isRun", true);
  // The parameter reads back at once, but the state changes only when the animator next advances.
  EXPECT_TRUE(a->GetBool("isRun"));
  app->StepFrames(1);
  EXPECT_EQ(a->currentState(), "run");
  app->StepFrames(5);
  EXPECT_EQ(a->currentState(), "run") << "a transition whose condition holds fires once";
  a->SetBool("isRun", false);
  app->StepFrames(1);
  EXPECT_EQ(a->currentState(), "idle");
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheSourceStateToFinish) {
  plat::Animator* a = Anim("Runner");
  a->Play("jump");
  app->StepFrames(25);  // 0.42 s of 0.5 s
  EXPECT_EQ(a->currentState(), "jump");
  // That makes 35 frames or 0.58 s, past the end of the 0.5 s jump, so the transition has had its
  // chance to fire.
  app->StepFrames(10);
  EXPECT_EQ(a->currentState(), "land");
}

TEST_F(AnimatorTest, AnyStateTransitionInterruptsAndDoesNotRestartItself) {
  plat::Animator* a = Anim("Runner");
  a->Play("jump");
  app->StepFrames(5);
  a->SetBool("hurt", true);
  app->StepFrames(1);
  EXPECT_EQ(a->currentState(), "hit");
  // The flag hurt stays true all this time, so the transition's condition holds in every frame. If
  // it could re-enter its own target, the time would fall back to the start again and again and
  // never pass 1.
  app->StepFrames(20);
  EXPECT_EQ(a->currentState(), "hit");
  EXPECT_GT(a->normalizedTime(), 1.0f) << "the looping state went on instead of restarting each frame";
}

TEST_F(AnimatorTest, StandsStillAtTimeScaleZeroUnlessUnscaled) {
  plat::Time::SetTimeScale(0);
  app->StepFrames(30);
  EXPECT_EQ(Obj("Scaled")->localPosition().x, 0.0f);
  EXPECT_EQ(Anim("Scaled")->normalizedTime(), 0.0f);
  EXPECT_NEAR(Obj("Unscaled")->localPosition().x, 3.0f, 0.05f);

  plat::Time::SetTimeScale(1);
  app->StepFrames(30);
  // 30 frames at normal speed give the 3 units that the unscaled object covered before. Time spent
  // at scale zero is not saved up, or this one would be further along.
  EXPECT_NEAR(Obj("Scaled")->localPosition().x, 3.0f, 0.05f);
}

TEST_F(AnimatorTest, SwitchedOffItAppliesNothingAndResumesWhereItStood) {
  plat::Animator* a = Anim("Scaled");
  app->StepFrames(15);
  float stood = Obj("Scaled")->localPosition().x;
  EXPECT_NEAR(stood, 1.5f, 0.05f);

  a->SetEnabled(false);
  // Moved by hand to a place the clip would not put it; if it stays at 100, the disabled animator
  // wrote nothing.
  Obj("Scaled")->SetLocalPosition({100, 0, 0});
  app->StepFrames(30);
  EXPECT_EQ(Obj("Scaled")->localPosition().x, 100.0f);

  a->SetEnabled(true);
  app->StepFrames(1);
  // The slide moves 0.1 per frame, so one frame after switching on it stands one step past where
  // it stopped. The 30 frames spent switched off would have added 3.0, and the hand-set 100 is
  // overwritten.
  EXPECT_NEAR(Obj("Scaled")->localPosition().x, stood + 0.1f, 0.01f);
}

TEST_F(AnimatorTest, PlayWhileSwitchedOffStartsOnlyOnceSwitchedOn) {
  plat::Animator* a = Anim("Waiting");
  // The request is remembered although the animator is off. After switching on, six frames give
  // 0.6, so the clip's time starts then and not at this call.
  a->Play("slide");
  app->StepFrames(30);
  EXPECT_EQ(Obj("Waiting")->localPosition().x, 0.0f);
  EXPECT_EQ(a->normalizedTime(), 0.0f);
  a->SetEnabled(true);
  app->StepFrames(6);
  EXPECT_NEAR(Obj("Waiting")->localPosition().x, 0.6f, 0.01f);
}

TEST_F(AnimatorTest, SpriteColorAndActiveTracksReachRendererImageAndChild) {
  auto& lib = plat::AssetLibrary::Get();
  plat::Sprite* spriteA = lib.Load<plat::Sprite>("look/a");
  plat::Sprite* spriteB = lib.Load<plat::Sprite>("look/b");
  auto* sr = Obj("Look")->Get<plat::SpriteRenderer>();
  auto* badge = Obj("Look/Badge")->Get<plat::UIImage>();

  app->StepFrames(15);  // 0.25 s
  EXPECT_EQ(sr->sprite, spriteA);
  // Colour is blended between its keys, so a quarter of a second in it has partly faded. Sprites
  // and active flags have no in-between values: they hold one key until the next is due, as the
  // checks at 0.75 s show.
  EXPECT_NEAR(sr->color.a, 0.25f, 0.01f);
  EXPECT_NEAR(sr->color.g, 0.75f, 0.01f);
  EXPECT_EQ(badge->sprite(), spriteB);
  EXPECT_EQ(badge->color, (plat::Color{0, 0, 1, 1}));
  EXPECT_FALSE(Obj("Look/Glow")->activeSelf());

  app->StepFrames(30);  // 0.75 s
  EXPECT_EQ(sr->sprite, spriteB);
  EXPECT_TRUE(Obj("Look/Glow")->activeSelf());
}

TEST_F(AnimatorTest, UnknownNamesLogOneLineAndChangeNothing) {
  plat::Animator* a = Anim("Runner");
  // Drops what loading the scene logged, so the counts below cover just these calls.
  plat::Log::ClearCapture();
  a->Play("fly");
  a->Play("fly");
  a->SetBool("isFly", true);
  EXPECT_FALSE(a->GetBool("isFly"));
  EXPECT_EQ(a->currentState(), "idle");
  const auto& lines = plat::Log::Captured();
  // An unknown name is reported once, however often it is asked for, so a call made every frame
  // cannot flood the log. The parameter gets one line as well, though it is both set and read.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Animator on Runner has no state fly"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Animator on Runner has no parameter isFly"), 1);
}

TEST_F(AnimatorTest, MissingControllerFileLogsAndGivesNull) {
  plat::Log::ClearCapture();
  EXPECT_EQ(plat::AssetLibrary::Get().Load<plat::AnimatorController>("nowhere"), nullptr);
  // Asserted rather than expected, because the next line indexes the first entry.
  ASSERT_EQ(plat::Log::Captured().size(), 1u);
  EXPECT_NE(plat::Log::Captured()[0].find("nowhere"), std::string::npos);
}

// Reports broken JSON as its own failure, so a typing error in a test document is not mistaken for
// a reader's rejection. It uses EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
plat::JsonValue Doc(const std::string& text) {
  auto pr = plat::ParseJson(text);
  EXPECT_TRUE(pr.ok) << pr.error;
  return pr.value;
}

TEST(AnimationClipParse, ReadsEveryPropertyKindSortsKeysAndEvents) {
  std::string error;
  // The position keys and the events are written latest first, so the checks on sampling and on
  // event order pass only if the reader sorts them.
  auto clip = plat::AnimationClip::FromJson(Doc(R"({"format": 1, "loop": true, "tracks": [
      {"path": "a/b", "property": "position", "keys": [{"t": 1, "v": [2, 4, 6]}, {"t": 0, "v": [0, 0]}]},
      {"property": "scale", "keys": [{"t": 0, "v": [2, 3]}]},
      {"property": "color", "keys": [{"t": 0, "v": [1, 0, 0]}]},
      {"property": "sprite", "keys": [{"t": 0, "v": "s0"}, {"t": 0.5, "v": null}]},
      {"property": "active", "keys": [{"t": 0, "v": true}]}],
    "events": [{"t": 3, "op": "Late"}, {"t": 0.2, "op": "Early", "arg": -4}]})"),
                                            error);
  ASSERT_TRUE(clip) << error;
  EXPECT_TRUE(clip->loop);
  // The last key is at 1 and the last event at 3, so the length becomes 3.
  EXPECT_FLOAT_EQ(clip->length, 3.0f) << "no length: the last key or event";
  ASSERT_EQ(clip->tracks.size(), 5u);
  const auto& pos = clip->tracks[0];
  EXPECT_EQ(pos.path, "a/b");
  // Halfway between {0, 0, 0} and {2, 4, 6}. Times before the first key or after the last one give
  // that key's value instead of running on past it.
  EXPECT_EQ(pos.SampleVec(0.5f), (plat::Vec3{1, 2, 3}));
  EXPECT_EQ(pos.SampleVec(-1.0f), (plat::Vec3{0, 0, 0}));
  EXPECT_EQ(pos.SampleVec(9.0f), (plat::Vec3{2, 4, 6}));
  EXPECT_EQ(clip->tracks[1].keys[0].vec, (plat::Vec3{2, 3, 1})) << "a 2D scale keeps z at 1";
  // A colour given with three parts is opaque.
  EXPECT_EQ(clip->tracks[2].keys[0].color, (plat::Color{1, 0, 0, 1}));
  // A stepped key holds until the very time of the next: 0.49 still gives s0, and 0.5 already
  // gives the new key. A null sprite is kept as an empty name.
  EXPECT_EQ(clip->tracks[3].StepKey(0.49f).sprite, "s0");
  EXPECT_EQ(clip->tracks[3].StepKey(0.5f).sprite, "");
  EXPECT_TRUE(clip->tracks[4].keys[0].flag);
  ASSERT_EQ(clip->events.size(), 2u);
  EXPECT_EQ(clip->events[0].op, "Early");
  EXPECT_EQ(clip->events[0].arg, -4);
  // A missing argument stays distinct from an argument of 0.
  EXPECT_FALSE(clip->events[1].arg.has_value());

  clip = plat::AnimationClip::FromJson(Doc(R"({"format": 1, "length": 1, "events": [{"t": 5, "op": "End"}]})"), error);
  ASSERT_TRUE(clip) << error;
  EXPECT_FLOAT_EQ(clip->events[0].t, 1.0f) << "an event past the end fires at the end";
}

TEST(AnimationClipParse, RejectsMalformedDocuments) {
  // Each text is valid JSON, so the refusal has to come from the clip reader. Types are not
  // converted: 1 is no substitute for true, "yes" is no loop flag, and an event argument must be a
  // whole number. A vector needs at least two numbers and a track at least one key.
  const char* cases[] = {
      R"([])",
      R"({"format": 2})",
      R"({"format": 1, "length": -1})",
      R"({"format": 1, "loop": "yes"})",
      R"({"format": 1, "tracks": {}})",
      R"({"format": 1, "tracks": [{"property": "wobble", "keys": [{"t": 0, "v": 1}]}]})",
      R"({"format": 1, "tracks": [{"property": "position", "keys": []}]})",
      R"({"format": 1, "tracks": [{"property": "position", "keys": [{"t": -1, "v": [0, 0]}]}]})",
      R"({"format": 1, "tracks": [{"property": "position", "keys": [{"t": 0, "v": [0]}]}]})",
      R"({"format": 1, "tracks": [{"property": "color", "keys": [{"t": 0, "v": [1, "x", 0]}]}]})",
      R"({"format": 1, "tracks": [{"property": "active", "keys": [{"t": 0, "v": 1}]}]})",
      R"({"format": 1, "tracks": [{"property": "sprite", "keys": [{"t": 0, "v": 3}]}]})",
      R"({"format": 1, "events": [{"t": 0}]})",
      R"({"format": 1, "events": [{"t": 0, "op": "Hide", "arg": 1.5}]})",
  };
  for (const char* text : cases) {
    // Declared inside the loop so that each case has to supply its own message; one left from an
    // earlier case would hide a silent rejection.
    std::string error;
    EXPECT_EQ(plat::AnimationClip::FromJson(Doc(text), error), nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(AnimatorControllerParse, RejectsMalformedDocuments) {
  // A controller needs at least one state and distinct state names, and a speed may not be
  // negative. The default and both ends of a transition must name declared states, except that "*"
  // may stand as the source. Conditions may use only declared parameters, with true or false as
  // the value.
  const char* cases[] = {
      R"({"format": 1})",
      R"({"format": 1, "states": []})",
      R"({"format": 3, "states": [{"name": "a"}]})",
      R"({"format": 1, "states": [{"name": "a"}, {"name": "a"}]})",
      R"({"format": 1, "states": [{"name": "a", "speed": -1}]})",
      R"({"format": 1, "states": [{"name": "a"}], "default": "b"})",
      R"({"format": 1, "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b"}]})",
      R"({"format": 1, "states": [{"name": "a"}], "transitions": [{"from": "x", "to": "a"}]})",
      R"({"format": 1, "states": [{"name": "a"}], "transitions": [{"from": "*", "to": "a", "when": {"p": true}}]})",
      R"({"format": 1, "parameters": ["p"], "states": [{"name": "a"}], "transitions": [{"from": "*", "to": "a", "when": {"p": 1}}]})",
      R"({"format": 1, "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "exitTime": "end"}]})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_EQ(plat::AnimatorController::FromJson(Doc(text), plat::AssetLibrary::Get(), error), nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
