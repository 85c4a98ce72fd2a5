#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "tests/platform/physics/PhysicsProbe.h"

using namespace physicstest;
using plat::Vec2;
using plat::Vec3;

namespace {

class PhysicsQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    app = MakePhysicsApp("Empty");
    plat::World& w = app->world();
    int ground = w.settings().LayerIndex("Ground"), bridge = w.settings().LayerIndex("caugo");
    Spawn<plat::BoxCollider>(w, "Ground", {0, 0, 0}, ground)->size = {2, 2};
    Spawn<plat::BoxCollider>(w, "Bridge", {5, 0, 0}, bridge)->size = {2, 2};
    auto* trigger = Spawn<plat::CircleCollider>(w, "GroundTrigger", {-5, 0, 0}, ground);
    trigger->isTrigger = true;
    auto* off = Spawn<plat::BoxCollider>(w, "SwitchedOff", {0, -5, 0}, ground);
    off->SetEnabled(false);
    Spawn<plat::EdgeCollider>(w, "Line", {0, 5, 0}, ground)->points = {{-3, 0}, {0, 0}, {3, 0}};
    // A shape of a moving body, on the bridge layer.
    auto* body = Spawn<plat::RigidBody>(w, "Plank", {10, 0, 0}, bridge);
    body->gravityScale = 0;
    body->object()->Add<plat::BoxCollider>();
  }
  std::unique_ptr<plat::App> app;
};

TEST_F(PhysicsQueries, OverlapCircleSeesOnlyItsLayer) {
  struct Case {
    Vec2 centre;
    float radius;
    const char* layer;
    bool found;
  } cases[] = {
      {{0, 0}, 0.3f, "Ground", true},
      {{0, 0}, 0.3f, "caugo", false},
      {{5, 0}, 0.3f, "caugo", true},
      {{5, 0}, 0.3f, "Ground", false},
      {{2.5f, 0}, 0.3f, "Ground", false},  // in the gap
      {{2.5f, 0}, 0.3f, "caugo", false},
      {{1.3f, 1.3f}, 0.5f, "Ground", true},  // reaches the ground box's corner
      {{1.4f, 1.4f}, 0.5f, "Ground", false}, // only its bounding boxes overlap
      {{-5, 0.6f}, 0.3f, "Ground", true},    // triggers count
      {{0, -5}, 1.0f, "Ground", false},      // switched off
      {{2.5f, 5.2f}, 0.3f, "Ground", true},  // near the second segment of the line
      {{2.5f, 5.4f}, 0.3f, "Ground", false},
      {{10.4f, 0}, 0.3f, "caugo", true},
      {{10, 0}, 0.3f, "Default", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layer) + " at " + plat::ToText(c.centre) + " r " + std::to_string(c.radius));
    EXPECT_EQ(plat::Physics::OverlapCircle(c.centre, c.radius, c.layer), c.found);
  }
  int both = plat::Physics::LayerMask("Ground") | plat::Physics::LayerMask("caugo");
  EXPECT_TRUE(plat::Physics::OverlapCircle({2.5f, 0}, 1.6f, both));
  EXPECT_FALSE(plat::Physics::OverlapCircle({2.5f, 0}, 1.4f, both));
}

TEST_F(PhysicsQueries, QueriesFollowPlacementsWrittenSinceTheLastStep) {
  plat::SceneObject* plank = app->world().FindPath("Plank");
  plat::SceneObject* ground = app->world().FindPath("Ground");
  plank->SetPosition({20, 0, 0});
  ground->SetPosition({30, 0, 0});
  EXPECT_FALSE(plat::Physics::OverlapCircle({10, 0}, 0.3f, "caugo"));
  EXPECT_TRUE(plat::Physics::OverlapCircle({20, 0}, 0.3f, "caugo"));
  EXPECT_FALSE(plat::Physics::OverlapCircle({0, 0}, 0.3f, "Ground"));
  EXPECT_TRUE(plat::Physics::OverlapCircle({30, 0}, 0.3f, "Ground"));
  // A switched-off body takes its shapes out of the world.
  auto* body = plank->Get<plat::RigidBody>();
  body->SetEnabled(false);
  EXPECT_FALSE(plat::Physics::OverlapCircle({20, 0}, 0.3f, "caugo"));
  EXPECT_FALSE(plank->Get<plat::BoxCollider>()->simulated());
  body->SetEnabled(true);
  EXPECT_TRUE(plat::Physics::OverlapCircle({20, 0}, 0.3f, "caugo"));
  // A layer change moves the shape to the other mask.
  ground->SetLayer(app->world().settings().LayerIndex("caugo"));
  EXPECT_TRUE(plat::Physics::OverlapCircle({30, 0}, 0.3f, "caugo"));
  EXPECT_FALSE(plat::Physics::OverlapCircle({30, 0}, 0.3f, "Ground"));
}

TEST_F(PhysicsQueries, StaticShapesFollowAMovedParentAndAnnouncedFieldChanges) {
  plat::World& w = app->world();
  plat::SceneObject* level = w.CreateObject("Level");
  plat::SceneObject* group = w.CreateObject("Group", level);
  auto* box = Spawn<plat::BoxCollider>(w, "Block", {0, 10, 0}, 0, group);
  int all = plat::Physics::LayerMask("Default");
  EXPECT_TRUE(plat::Physics::OverlapCircle({0, 10}, 0.3f, all));
  app->Step();
  // Only the grandparent moves; the shape under it goes along.
  level->SetPosition({40, 0, 0});
  app->Step();
  EXPECT_FALSE(plat::Physics::OverlapCircle({0, 10}, 0.3f, all));
  EXPECT_TRUE(plat::Physics::OverlapCircle({40, 10}, 0.3f, all));
  // A built shape's size written by code is taken once announced, as scripts do.
  box->size = {6, 1};
  box->FieldsChanged();
  EXPECT_TRUE(plat::Physics::OverlapCircle({42.5f, 10}, 0.3f, all));
  box->size = {1, 1};
  static_cast<plat::Component*>(box)->OnFieldsChanged();
  EXPECT_FALSE(plat::Physics::OverlapCircle({42.5f, 10}, 0.3f, all));
  // Switching the group off and on rebuilds the shape where it now is.
  group->SetActive(false);
  level->SetPosition({60, 0, 0});
  EXPECT_FALSE(plat::Physics::OverlapCircle({60, 10}, 0.3f, all));
  group->SetActive(true);
  EXPECT_TRUE(plat::Physics::OverlapCircle({60, 10}, 0.3f, all));
}

TEST_F(PhysicsQueries, UnknownLayerFindsNothingAndSaysSoOnce) {
  plat::Log::ClearCapture();
  EXPECT_EQ(plat::Physics::LayerMask("Nope"), 0);
  EXPECT_FALSE(plat::Physics::OverlapCircle({0, 0}, 5, "Nope"));
  EXPECT_FALSE(plat::Physics::OverlapCircle({0, 0}, 5, "Nope"));
  int lines = 0;
  for (auto& l : plat::Log::Captured()) lines += l.find("'Nope'") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(plat::Physics::LayerMask("caugo"), 1 << 3);
}

TEST_F(PhysicsQueries, OverlapPointListsTheCollidersUnderIt) {
  plat::World& w = app->world();
  auto* a = Spawn<plat::BoxCollider>(w, "A", {0, 20, 0});
  auto* b = Spawn<plat::CircleCollider>(w, "B", {0.8f, 20, 0});
  b->isTrigger = true;
  using List = std::vector<plat::Collider*>;
  EXPECT_EQ(plat::Physics::OverlapPoint({0.4f, 20}), (List{a, b}));
  EXPECT_EQ(plat::Physics::OverlapPoint({-0.4f, 20}), (List{a}));
  EXPECT_EQ(plat::Physics::OverlapPoint({0, 5}), List{}) << "lines have no inside";
  a->object()->SetActive(false);
  EXPECT_EQ(plat::Physics::OverlapPoint({0.4f, 20}), (List{b}));

  // A concave outline keeps its notch open.
  auto* cup = Spawn<plat::PolygonCollider>(w, "Cup", {0, 30, 0});
  cup->points = {{-1, 0}, {1, 0}, {1, 2}, {0.5f, 2}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 2}, {-1, 2}};
  EXPECT_EQ(plat::Physics::OverlapPoint({0, 31.5f}), List{});
  EXPECT_EQ(plat::Physics::OverlapPoint({0.75f, 31.5f}), (List{cup}));
  EXPECT_EQ(plat::Physics::OverlapPoint({0, 30.25f}), (List{cup}));
}

TEST_F(PhysicsQueries, WorldBoundsFollowOffsetScaleAndRotation) {
  plat::World& w = app->world();
  auto* box = Spawn<plat::BoxCollider>(w, "Scaled", {3, 4, 0});
  box->size = {2, 1};
  box->offset = {1, 0};
  box->object()->SetLocalScale({2, -1, 1});
  plat::WorldRect r = box->WorldBounds();
  EXPECT_FLOAT_EQ(r.x, 3);
  EXPECT_FLOAT_EQ(r.y, 3.5f);
  EXPECT_FLOAT_EQ(r.w, 4);
  EXPECT_FLOAT_EQ(r.h, 1);
  box->object()->SetEuler({0, 0, 90});
  r = box->WorldBounds();
  EXPECT_NEAR(r.x, 2.5f, 1e-5f);
  EXPECT_NEAR(r.y, 4, 1e-5f);
  EXPECT_NEAR(r.w, 1, 1e-5f);
  EXPECT_NEAR(r.h, 4, 1e-5f);
  // The shape in the world agrees with the bounds.
  EXPECT_TRUE(plat::Physics::OverlapPoint({3, 7.9f}).size() == 1);
  EXPECT_TRUE(plat::Physics::OverlapPoint({3, 3.9f}).empty());
}

// Observing queries are for drivers: they must not move anything, so they
// see the shapes where the last step left them.
TEST_F(PhysicsQueries, ObservingQueriesSeeTheLastStepAndApplyNothing) {
  EXPECT_FALSE(plat::Physics::ObserveRayCast({0, 10}, {0, -1}, 20, -1)) << "no step has built the shapes yet";
  app->StepFrames(2);  // the first frame is shorter than a physics step
  int ground = plat::Physics::LayerMask("Ground"), bridge = plat::Physics::LayerMask("caugo");
  struct Case {
    Vec2 origin, direction;
    int mask;
    bool triggers;
    const char* hit;  // nullptr: nothing
    float y;
  } cases[] = {
      {{0, 10}, {0, -1}, ground, false, "Line", 5},      // nearest first
      {{1, 4}, {0, -1}, ground, false, "Ground", 1},
      {{1, 4}, {0, -1}, bridge, false, nullptr, 0},       // other layer
      {{5, 10}, {0, -3}, -1, false, "Bridge", 1},         // any length of direction
      {{-5, 10}, {0, -1}, ground, false, nullptr, 0},     // triggers only when asked
      {{-5, 10}, {0, -1}, ground, true, "GroundTrigger", 0.5f},
      {{0, 0}, {0, -1}, ground, false, nullptr, 0},       // from inside: not that one; switched off below
      {{-2, 0}, {1, 0}, ground, false, "Ground", 0},      // sideways
      {{0, 4.9f}, {0, 1}, ground, false, "Line", 5},      // lines from below too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToText(c.origin) + " towards " + plat::ToText(c.direction));
    auto hit = plat::Physics::ObserveRayCast(c.origin, c.direction, 20, c.mask, c.triggers);
    if (!c.hit) {
      EXPECT_FALSE(hit) << hit->collider->object()->name();
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object()->name(), c.hit);
    if (c.direction.x == 0) { EXPECT_NEAR(hit->point.y, c.y, 1e-4f); }
  }
  auto down = plat::Physics::ObserveRayCast({0, 10}, {0, -1}, 20, ground);
  EXPECT_NEAR(down->distance, 5, 1e-4f);
  EXPECT_NEAR(down->normal.y, 1, 1e-4f);
  EXPECT_FALSE(plat::Physics::ObserveRayCast({0, 10}, {0, -1}, 4.9f, ground)) << "beyond its length";

  using Names = std::vector<std::string>;
  auto names = [](const std::vector<plat::Collider*>& cs) {
    Names n;
    for (auto* c : cs) n.push_back(c->object()->name());
    return n;
  };
  EXPECT_EQ(names(plat::Physics::ObserveBox({-6, -6}, {6, 0.5f})), (Names{"Ground", "Bridge", "GroundTrigger"}));
  EXPECT_EQ(names(plat::Physics::ObserveBox({-6, -6}, {6, 0.5f}, bridge)), (Names{"Bridge"}));
  EXPECT_EQ(names(plat::Physics::ObserveBox({1.4f, 1.4f}, {1.6f, 1.6f})), Names{}) << "only near the box";
  EXPECT_EQ(names(plat::Physics::ObserveCircle({1.3f, 1.3f}, 0.5f)), Names{"Ground"});  // reaches the corner
  EXPECT_EQ(names(plat::Physics::ObserveCircle({1.4f, 1.4f}, 0.5f)), Names{});          // only the bounds do
  EXPECT_EQ(names(plat::Physics::ObserveCircle({5, 1.2f}, 0.3f, ground)), Names{});
  EXPECT_EQ(names(plat::Physics::ObserveCircle({5, 1.2f}, 0.3f, bridge)), Names{"Bridge"});

  // A placement written since the step: seen only once a step applied it.
  app->world().FindPath("Plank")->SetPosition({20, 0, 0});
  EXPECT_TRUE(plat::Physics::ObserveRayCast({10, 5}, {0, -1}, 20, bridge));
  EXPECT_EQ(names(plat::Physics::ObserveBox({19, -1}, {21, 1})), Names{});
  EXPECT_EQ(names(plat::Physics::ObserveCircle({20, 0}, 1)), Names{});
  EXPECT_TRUE(plat::Physics::ObserveRayCast({10, 5}, {0, -1}, 20, bridge));
  app->StepFrames(2);
  EXPECT_FALSE(plat::Physics::ObserveRayCast({10, 5}, {0, -1}, 20, bridge));
  EXPECT_EQ(names(plat::Physics::ObserveBox({19, -1}, {21, 1})), Names{"Plank"});
}

// A batch answers each ray as a cast of its own would: the same collider,
// point, normal and distance, chains (one shape per segment), triggers,
// layers, rays starting inside a shape and unusable rays included; also when
// a later batch reuses what an earlier one found, and after shapes moved.
TEST_F(PhysicsQueries, BatchedRaysAnswerAsSingleCasts) {
  app->StepFrames(2);
  const int ground = plat::Physics::LayerMask("Ground"), bridge = plat::Physics::LayerMask("caugo");
  std::vector<plat::Ray> rays;
  for (float x = -6.5f; x <= 11.5f; x += 0.37f)
    for (float y : {10.0f, 5.0f, 0.5f, -4.0f}) rays.push_back({{x, y}, {0, -1}, 12});
  rays.push_back({{-8, 0.2f}, {1, 0}, 30});     // across everything
  rays.push_back({{0, 4.9f}, {0, 1}, 3});       // the line from below
  rays.push_back({{0, 10}, {0, 0}, 5});         // no direction: nothing
  rays.push_back({{0, 10}, {0, -1}, -1});       // no length: nothing
  int met = 0;
  auto compare = [&](const std::vector<plat::Ray>& batch, int mask, bool triggers, const char* when) {
    auto hits = plat::Physics::ObserveRayCasts(batch, mask, triggers);
    ASSERT_EQ(hits.size(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      const plat::Ray& r = batch[i];
      SCOPED_TRACE(std::string(when) + ": " + plat::ToText(r.origin) + " towards " + plat::ToText(r.direction) +
                   " mask " + std::to_string(mask) + (triggers ? " with triggers" : ""));
      auto one = plat::Physics::ObserveRayCast(r.origin, r.direction, r.distance, mask, triggers);
      ASSERT_EQ(bool(hits[i]), bool(one));
      if (!one) continue;
      ++met;
      EXPECT_EQ(hits[i]->collider, one->collider);
      EXPECT_EQ(hits[i]->point.x, one->point.x);
      EXPECT_EQ(hits[i]->point.y, one->point.y);
      EXPECT_EQ(hits[i]->normal.y, one->normal.y);
      EXPECT_EQ(hits[i]->distance, one->distance);
    }
  };
  for (int mask : {-1, ground, bridge, ground | bridge})
    for (bool triggers : {false, true}) compare(rays, mask, triggers, "all");
  EXPECT_GT(met, 100) << "the rays should meet the scene's shapes";

  // A row of probes inside the bounds of the last batch, moving a little.
  const int any = ground | bridge;
  compare(rays, any, false, "first");
  for (float dx = 0; dx < 1; dx += 0.25f) {
    std::vector<plat::Ray> row;
    for (int i = 0; i < 14; ++i) row.push_back({{-1 + dx + 0.5f * float(i), 3}, {0, -1}, 6});
    compare(row, any, false, "row");
  }
  // Shapes moved since: a static one (rebuilt) and a moving body's.
  app->world().FindPath("Ground")->SetPosition({-2.5f, -2.5f, 0});
  app->world().FindPath("Plank")->SetPosition({8, 0.3f, 0});
  app->StepFrames(2);
  compare(rays, any, false, "moved");
  auto moved = plat::Physics::ObserveRayCasts({{{-2.5f, 0.5f}, {0, -1}, 5}, {{0.5f, 0.5f}, {0, -1}, 5}}, ground);
  ASSERT_TRUE(moved[0]);
  EXPECT_EQ(moved[0]->collider->object()->name(), "Ground");
  EXPECT_NEAR(moved[0]->point.y, -1.5f, 1e-4f);
  EXPECT_FALSE(moved[1]) << "nothing is left where the box was";
  app->world().FindPath("Bridge")->SetActive(false);
  app->StepFrames(2);
  compare(rays, any, false, "switched off");
  EXPECT_TRUE(plat::Physics::ObserveRayCasts({}, -1).empty());
}

}  // namespace
