/*
 * Steps small physics worlds and checks which enter, leave and contact calls reach the probes on
 * their objects, how often and with whose tag. The tests get an app from MakePhysicsApp, advance
 * it by steps or frames and compare what the probes recorded. Several act on the world from inside
 * a handler, switching off a trigger, teleporting, destroying, deactivating or loading a scene,
 * and then check which of the outstanding calls still arrive. The two-zone fixture points its
 * probes at one shared sink, so silence can be checked across all objects at once.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "tests/platform/physics/PhysicsProbe.h"

using namespace physicstest;
using plat::Vec2;
using plat::Vec3;

namespace {

using Calls = std::vector<std::string>;

TEST(PhysicsContacts, TriggerEnterAndLeaveReachBothObjectsWithTheOtherTag) {
  auto app = MakePhysicsApp("Triggers");
  app->StepFrames(150);  // the balls fall through their zones and out below
  // Checked first, because a ball that had not fallen through would otherwise show up below as a
  // missing leave.
  ASSERT_LT(Find(*app, "Ball")->position().y, -1.0f);
  EXPECT_EQ(ProbeOf(*app, "Ball")->calls, (Calls{"enter:carrot", "leave:carrot"}));
  EXPECT_EQ(ProbeOf(*app, "Zone")->calls, (Calls{"enter:Player", "leave:Player"}));
  // A collider on a child of the body: its own object and the body's object both hear it.
  EXPECT_EQ(ProbeOf(*app, "Cart/Wheel")->calls, (Calls{"enter:cup", "leave:cup"}));
  EXPECT_EQ(ProbeOf(*app, "Cart")->calls, (Calls{"enter:cup", "leave:cup"}));
  // One enter and one leave for the gate, although two objects on the other side are told.
  EXPECT_EQ(ProbeOf(*app, "Gate")->calls, (Calls{"enter:wheel", "leave:wheel"}));
}

TEST(PhysicsContacts, HandlerMaySwitchTheTriggerOffAndTeleportTheBody) {
  auto app = MakePhysicsApp("Empty");
  plat::World& w = app->world();
  // On the Ground layer, because the OverlapCircle calls below ask for that layer by name.
  auto* point = Spawn<plat::BoxCollider>(w, "CheckPoint", {0, 0, 0}, w.settings().LayerIndex("Ground"));
  point->object()->SetTag("checkPoint");
  point->isTrigger = true;
  point->size = {2, 2};
  auto* body = Spawn<plat::RigidBody>(w, "Runner", {0, 2, 0});
  body->object()->SetTag("Player");
  body->object()->Add<plat::CircleCollider>()->radius = 0.25f;
  auto* probe = body->object()->Add<PhysicsProbe>();
  probe->onEnter = [&](plat::Collider* other) {
    other->SetEnabled(false);
    probe->object()->SetPosition({10, 5, 0});
  };

  // Stops after the first step that records a call, so two calls mean that the leave came in the
  // same step as its enter.
  for (int i = 0; i < 120 && probe->calls.empty(); ++i) app->Step();
  ASSERT_EQ(probe->calls.size(), 2u) << "the enter and, for the switched-off trigger, its leave";
  EXPECT_EQ(probe->calls, (Calls{"enter:checkPoint", "leave:checkPoint"}));
  EXPECT_FALSE(point->simulated());
  EXPECT_FALSE(plat::Physics::OverlapCircle({0, 0}, 0.5f, "Ground"));

  app->StepFrames(3);
  Vec3 p = body->object()->position();
  EXPECT_FLOAT_EQ(p.x, 10);
  // The window from 4 to 5 rules out both a body frozen at the new height and one put back near
  // the trigger.
  EXPECT_LT(p.y, 5);
  EXPECT_GT(p.y, 4);
  EXPECT_LT(body->velocity().y, 0);

  // Switched on again it is found again, and the moved runner no longer touches it.
  point->SetEnabled(true);
  EXPECT_TRUE(plat::Physics::OverlapCircle({0, 0}, 0.5f, "Ground"));
  app->StepFrames(10);
  EXPECT_EQ(probe->calls.size(), 2u);
}

TEST(PhysicsContacts, SolidContactStartsOncePerColliderWithNormalTowardsEachSide) {
  auto app = MakePhysicsApp("Empty");
  plat::World& w = app->world();
  // An edge is built from several fixtures; the pair still starts once.
  auto* floor = Spawn<plat::EdgeCollider>(w, "Floor", {0, 0, 0});
  // The box comes down at x = 0, the joint of the two segments, so it can touch both at once.
  floor->points = {{-5, 0}, {0, 0}, {5, 0}};
  floor->object()->SetTag("dead");
  auto* floorProbe = floor->object()->Add<PhysicsProbe>();
  auto* body = Spawn<plat::RigidBody>(w, "Box", {0, 2, 0});
  body->object()->SetTag("Player");
  body->object()->Add<plat::BoxCollider>();
  auto* probe = body->object()->Add<PhysicsProbe>();

  app->StepFrames(120);
  // A failed assert ends the test before contacts[0] is read from a list that may be empty.
  ASSERT_EQ(probe->calls, (Calls{"contact:dead"}));
  ASSERT_EQ(floorProbe->calls, (Calls{"contact:Player"}));
  const plat::Contact& mine = probe->contacts[0];
  EXPECT_EQ(mine.otherObject, floor->object());
  EXPECT_EQ(mine.other, floor);
  EXPECT_GT(mine.normal.y, 0.99f) << "from the floor up to the box";
  EXPECT_NEAR(mine.point.y, 0, 0.05f);
  EXPECT_LT(floorProbe->contacts[0].normal.y, -0.99f);
  EXPECT_EQ(floorProbe->contacts[0].other, body->object()->Get<plat::BoxCollider>());
}

TEST(PhysicsContacts, AMovedStaticTriggerKeepsItsPairWithoutFlicker) {
  auto app = MakePhysicsApp("Empty");
  plat::World& w = app->world();
  auto* zone = Spawn<plat::BoxCollider>(w, "Zone", {0, 0, 0});
  zone->isTrigger = true;
  zone->size = {2, 2};
  zone->object()->SetTag("zone");
  auto* body = Spawn<plat::RigidBody>(w, "Body", {0, 0, 0});
  // Without gravity the body stays at the origin and the zone alone moves.
  body->gravityScale = 0;
  body->object()->Add<plat::CircleCollider>()->radius = 0.2f;
  auto* probe = body->object()->Add<PhysicsProbe>();

  app->StepFrames(3);
  ASSERT_EQ(probe->calls, (Calls{"enter:zone"}));
  // Static geometry is rebuilt when moved; a pair that still touches goes on.
  for (int i = 1; i <= 20; ++i) {
    // The last move puts the centre at x = 0.4, so the zone spans -0.6 to 1.4 and still covers the
    // circle of radius 0.2.
    zone->object()->SetPosition({0.02f * float(i), 0, 0});
    app->Step();
  }
  EXPECT_EQ(probe->calls, (Calls{"enter:zone"}));
  // Now the zone spans 4 to 6 and is clear of the body.
  zone->object()->SetPosition({5, 0, 0});
  app->StepFrames(3);
  EXPECT_EQ(probe->calls, (Calls{"enter:zone", "leave:zone"}));
}

// A runner inside two overlapping triggers: both pairs start in the same step.
class PhysicsTwoZones : public ::testing::Test {
 protected:
  // Both zones cover the origin, where the runner starts without gravity, so it is inside both
  // from the first step and stays there.
  void SetUp() override {
    app = MakePhysicsApp("Empty");
    plat::World& w = app->world();
    for (int i = 0; i < 2; ++i) {
      auto* zone = Spawn<plat::BoxCollider>(w, "Zone" + std::to_string(i), {0, 0, 0});
      zone->object()->SetTag("z" + std::to_string(i));
      zone->isTrigger = true;
      zone->size = {2, 2};
      zone->object()->Add<PhysicsProbe>()->sink = &sink;
    }
    auto* body = Spawn<plat::RigidBody>(w, "Runner", {0, 0, 0});
    body->object()->SetTag("Player");
    body->gravityScale = 0;
    body->object()->Add<plat::CircleCollider>();
    runner = body->object();
    runnerProbe = runner->Add<PhysicsProbe>();
    runnerProbe->sink = &sink;
  }
  // Keeps the recorded order. Lines begin with the receiver's name, so "Zone0:" picks what that
  // zone heard, while "leave" picks that call from every receiver.
  std::vector<std::string> Mentioning(const std::string& word) const {
    std::vector<std::string> out;
    for (auto& s : sink)
      if (s.find(word) != std::string::npos) out.push_back(s);
    return out;
  }
  std::unique_ptr<plat::App> app;
  plat::SceneObject* runner = nullptr;
  PhysicsProbe* runnerProbe = nullptr;
  std::vector<std::string> sink;
};

TEST_F(PhysicsTwoZones, RunnerDestroyedInItsFirstEnterHearsAndCausesNothingMore) {
  bool acted = false;
  runnerProbe->onEnter = [&](plat::Collider*) {
    // The runner has two pairs, so a second enter could come; the flag keeps the action to the
    // first.
    if (acted) return;
    acted = true;
    plat::Destroy(runner);
  };
  app->StepFrames(5);
  ASSERT_TRUE(acted);
  auto mine = Mentioning("Runner:");
  ASSERT_EQ(mine.size(), 1u);
  // Which pair is delivered first is left open: if the runner's line ends in "z0", Zone1 must have
  // no line at all.
  std::string entered = mine[0].substr(mine[0].size() - 2);  // "z0" or "z1"
  std::string other = entered == "z0" ? "Zone1" : "Zone0";
  EXPECT_TRUE(Mentioning(other).empty()) << "the second zone's pair named a destroyed runner";
  EXPECT_TRUE(Mentioning("leave").empty());
}

TEST_F(PhysicsTwoZones, RunnerDeactivatedInItsFirstEnterEndsBothPairs) {
  bool acted = false;
  runnerProbe->onEnter = [&](plat::Collider*) {
    if (acted) return;
    acted = true;
    runner->SetActive(false);
  };
  app->StepFrames(5);
  ASSERT_TRUE(acted);
  EXPECT_EQ(Mentioning("Runner:").size(), 1u) << "an inactive object hears nothing";
  // Unlike a destroyed runner, an inactive one still gives both zones a full pair, even the zone
  // the runner itself heard nothing of.
  EXPECT_EQ(Mentioning("Zone0:"), (Calls{"Zone0:enter:Player", "Zone0:leave:Player"}));
  EXPECT_EQ(Mentioning("Zone1:"), (Calls{"Zone1:enter:Player", "Zone1:leave:Player"}));
  // Active again: both pairs start anew.
  runner->SetActive(true);
  app->StepFrames(3);
  // The two earlier lines and one new enter; acted is still true, so the handler leaves the runner
  // active this time.
  EXPECT_EQ(Mentioning("Zone0:").size(), 3u);
  EXPECT_EQ(Mentioning("Zone1:").size(), 3u);
}

TEST_F(PhysicsTwoZones, SceneLoadedFromAHandlerRemovesEveryoneMidDelivery) {
  // The zone that loads survives the load, so its handler returns safely;
  // the runner and the other zone are freed while events still name them.
  plat::SceneObject* zone0 = app->world().FindPath("Zone0");
  zone0->KeepAcrossLoads();
  zone0->Add<PhysicsProbe>()->sink = &sink;  // hears after the loading one, if anything still arrives
  size_t atLoad = 0;
  zone0->Get<PhysicsProbe>()->onEnter = [&](plat::Collider*) {
    if (atLoad) return;
    app->LoadScene("Empty");
    // Taken right after the load, so an unchanged size after all frames means that no later event
    // was recorded. Being non-zero, it also stops a second load.
    atLoad = sink.size();
  };
  app->StepFrames(5);
  ASSERT_GT(atLoad, 0u);
  EXPECT_EQ(sink.size(), atLoad);
  EXPECT_EQ(app->world().FindPath("Runner"), nullptr);
}

}  // namespace
