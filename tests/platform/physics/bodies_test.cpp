/*
 * Runs small scenes for a set number of frames and compares where bodies end up with values worked
 * out by hand. The tests cover the fixed step and its cap, moves and turns made by game code, edge
 * floors, scaled shapes, layers, mass, repeatability, and the removal of many static shapes at
 * once. Most spawn objects into an empty scene and set their fields before the first step, then
 * step and read back position and velocity. Frames last a sixtieth of a second while physics
 * advances in steps of 0.02 s, so a single frame may run no physics step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"
#include "tests/platform/physics/PhysicsProbe.h"

using namespace physicstest;
using plat::Vec2;
using plat::Vec3;

namespace {

// The collider is added before any step. Its default box has side 1, so on a floor at y = 0 the
// centre rests at 0.5, a figure many tests below rely on.
plat::RigidBody* FallingBox(plat::World& w, Vec3 at) {
  auto* body = Spawn<plat::RigidBody>(w, "Box", at);
  body->object()->Add<plat::BoxCollider>();
  return body;
}

TEST(PhysicsBodies, StepsInFixedStepsOfTheProjectGravity) {
  auto app = MakePhysicsApp("Empty");
  auto* body = FallingBox(app->world(), {0, 100, 0});
  auto* physics = app->System<plat::PhysicsSystem>();
  ASSERT_NE(physics, nullptr);
  app->StepFrames(60);  // one second at 60 frames
  // One second divided by 0.02 s gives 50 steps, and 50 steps of 0.02 s at -10 give the speed of
  // -10 checked next.
  EXPECT_EQ(physics->stepCount(), 50u);
  EXPECT_NEAR(body->velocity().y, -10, 1e-3f) << "project.json sets gravity [0, -10]";
  // A stalled frame runs at most 8 steps and leaves no backlog behind.
  uint64_t before = physics->stepCount();
  // One second is worth 50 steps, so the cap shows clearly. The call with no time after it would
  // run more steps if the other 42 had been saved up.
  physics->Simulate(*app, 1.0f);
  EXPECT_EQ(physics->stepCount(), before + 8);
  physics->Simulate(*app, 0.0f);
  EXPECT_EQ(physics->stepCount(), before + 8);

  // Gravity is changed while the body is falling. The speed is read after that and must then stay
  // the same, so the new value reaches a body already in motion.
  plat::Physics::SetGravity({0, 0});
  Vec2 v = body->velocity();
  app->StepFrames(30);
  EXPECT_NEAR(body->velocity().y, v.y, 1e-4f);
}

TEST(PhysicsBodies, TeleportedBodyFallsOnFromItsNewPlace) {
  auto app = MakePhysicsApp("Empty");
  auto* body = FallingBox(app->world(), {0, 5, 0});
  plat::SceneObject* o = body->object();
  app->StepFrames(30);
  ASSERT_LT(o->position().y, 5);
  float vy = body->velocity().y;
  ASSERT_LT(vy, -2);

  o->SetPosition({3, 10, 0});
  // One frame is shorter than 0.02 s and might not step; two come to about 0.033 s.
  app->Step();
  app->Step();  // at least one physics step at 0.02 s
  Vec3 p = o->position();
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_LT(p.y, 10);
  // After half a second the body falls at about 5 units a second, so one step takes it down about
  // 0.1 from y = 10. Landing between 9.8 and 10 shows it kept its speed and started from the new
  // place.
  EXPECT_GT(p.y, 9.8f);
  EXPECT_LT(body->velocity().y, vy) << "the velocity it had goes on";

  float y = p.y;
  app->StepFrames(30);
  EXPECT_LT(o->position().y, y - 1);
  EXPECT_FLOAT_EQ(o->position().x, 3);
}

TEST(PhysicsBodies, RotationGoesBothWaysBetweenObjectAndBody) {
  auto app = MakePhysicsApp("Empty");
  Spawn<plat::BoxCollider>(app->world(), "Ground", {0, -0.5f, 0})->size = {20, 1};
  // A tilted box tips over flat, and its object turns with it.
  auto* box = FallingBox(app->world(), {0, 1.5f, 0});
  // Sixty degrees is past the balance point at 45, so the box goes on to its next side and does
  // not fall back.
  box->object()->SetEuler({0, 0, 60});
  // A body with fixed rotation keeps the tilt game code gives it.
  auto* runner = FallingBox(app->world(), {5, 3, 0});
  runner->fixedRotation = true;
  app->StepFrames(150);
  float z = box->object()->euler().z;
  // The remainder is the distance to the nearest quarter turn, so 89.8 gives -0.2. It would also
  // accept 0, which the check for more than 80 rules out.
  EXPECT_NEAR(std::remainder(z, 90.0f), 0, 0.5f) << z;
  EXPECT_GT(std::fabs(z), 80) << "it tipped on to its next side";
  EXPECT_NEAR(box->object()->position().y, 0.5f, 0.03f);

  runner->object()->SetEuler({0, 0, -28});
  app->StepFrames(5);
  EXPECT_NEAR(runner->object()->euler().z, -28, 1e-3f);
  // An upright box resting at x = 5 would cover this point near its right side. Finding nothing
  // there shows that the collision shape has turned, not just the object's angle.
  EXPECT_TRUE(plat::Physics::OverlapPoint({5 + 0.45f, 0.5f - 0.2f}).empty()) << "the body turned with its object";
}

TEST(PhysicsBodies, TimeScaleZeroStandsStillAndResumes) {
  auto app = MakePhysicsApp("Empty");
  auto* body = FallingBox(app->world(), {0, 5, 0});
  app->StepFrames(10);
  Vec3 held = body->object()->position();
  Vec2 v = body->velocity();
  uint64_t steps = app->System<plat::PhysicsSystem>()->stepCount();

  plat::Time::SetTimeScale(0);
  app->StepFrames(30);
  // Compared exactly, not within a tolerance: at time scale 0 the frames run but no physics step
  // does, so not even a rounding change is allowed.
  EXPECT_EQ(body->object()->position(), held);
  EXPECT_EQ(body->velocity(), v);
  EXPECT_EQ(app->System<plat::PhysicsSystem>()->stepCount(), steps);

  plat::Time::SetTimeScale(1);
  app->StepFrames(10);
  EXPECT_LT(body->object()->position().y, held.y);
}

// A box of side 1 dropped on (or pushed up against) a floor at y = 0.
TEST(PhysicsBodies, EdgeFloorsHoldFromEitherSideInEitherDirection) {
  // A gravity scale of -1 makes the box rise from y = -2 and press against the floor from below,
  // so its centre stops at -0.5. The point order is varied because it must not decide which side
  // holds.
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    bool loop;
    float startY, gravityScale, restY;
  } cases[] = {
      {"left to right, from above", {{-5, 0}, {5, 0}}, false, 2, 1, 0.5f},
      {"right to left, from above", {{5, 0}, {-5, 0}}, false, 2, 1, 0.5f},
      {"left to right, from below", {{-5, 0}, {5, 0}}, false, -2, -1, -0.5f},
      {"right to left, from below", {{5, 0}, {-5, 0}}, false, -2, -1, -0.5f},
      {"several points, landing on a joint", {{-5, 0}, {0, 0}, {5, 0}}, false, 2, 1, 0.5f},
      {"a loop, from above", {{-5, 0}, {5, 0}, {5, -3}, {-5, -3}}, true, 2, 1, 0.5f},
      {"a loop, clockwise", {{-5, -3}, {5, -3}, {5, 0}, {-5, 0}}, true, 2, 1, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = MakePhysicsApp("Empty");
    auto* floor = Spawn<plat::EdgeCollider>(app->world(), "Floor", {0, 0, 0});
    floor->points = c.points;
    floor->loop = c.loop;
    auto* body = FallingBox(app->world(), {0, c.startY, 0});
    body->gravityScale = c.gravityScale;
    // Falling 1.5 units takes a little over half a second, so two seconds leave time to settle
    // before the speed is checked.
    app->StepFrames(120);
    EXPECT_NEAR(body->object()->position().y, c.restY, 0.03f);
    EXPECT_NEAR(body->velocity().y, 0, 0.05f);
  }
}

TEST(PhysicsBodies, ShapesRestAtTheirScaledSize) {
  // The rest height is how far the shape reaches below the object's origin. Scale 2 makes half the
  // box's side 1. An offset of 1 up puts the box's bottom 0.5 above the origin, which then ends at
  // -0.5. The circle scaled by 3 in x alone rests at 1.5, so the larger scale sets its radius.
  struct Case {
    const char* name;
    std::function<void(plat::SceneObject*)> make;
    Vec3 scale;
    float restY;  // of the object's origin
  } cases[] = {
      {"box, scale 2", [](plat::SceneObject* o) { o->Add<plat::BoxCollider>(); }, {2, 2, 1}, 1},
      {"box, mirrored", [](plat::SceneObject* o) { o->Add<plat::BoxCollider>(); }, {1, -1, 1}, 0.5f},
      {"box with offset", [](plat::SceneObject* o) { o->Add<plat::BoxCollider>()->offset = {0, 1}; }, {1, 1, 1}, -0.5f},
      {"circle, scale 3", [](plat::SceneObject* o) { o->Add<plat::CircleCollider>(); }, {3, 1, 1}, 1.5f},
      {"concave polygon on its flat side",
       [](plat::SceneObject* o) {
         // The notch down to (0, 0.5) makes the outline concave, while a Box2D polygon is convex,
         // so one polygon cannot hold it. The flat side lies on y = 0, level with the origin.
         o->Add<plat::PolygonCollider>()->points = {{-1, 0}, {1, 0}, {1, 2}, {0.5f, 2}, {0, 0.5f}, {-0.5f, 2}, {-1, 2}};
       },
       {1, 1, 1}, 0},
      {"ten-sided polygon",
       [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>();
         // Ten corners are more than the eight a Box2D polygon holds by default. The lowest ones
         // are at 252 and 288 degrees, where the sine is -0.951, hence the rest height of 0.95.
         for (int i = 0; i < 10; ++i) {
           float a = float(i) * 36 * plat::kDegToRad;
           p->points.push_back({std::cos(a), std::sin(a)});
         }
       },
       {1, 1, 1}, 0.95f},
      {"child collider of the body", [](plat::SceneObject* o) {
         // The child has a collider but no body of its own, so it has to act for its parent's
         // body. One unit down plus half a side puts the parent at 1.5.
         plat::SceneObject* child = o->world()->CreateObject("Feet", o);
         child->SetLocalPosition({0, -1, 0});
         child->Add<plat::BoxCollider>();
       },
       {1, 1, 1}, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = MakePhysicsApp("Empty");
    Spawn<plat::BoxCollider>(app->world(), "Ground", {0, -0.5f, 0})->size = {20, 1};
    auto* body = Spawn<plat::RigidBody>(app->world(), "Body", {0, 4, 0});
    // Without this a shape could tip over, and its rest height would no longer follow from its
    // outline.
    body->fixedRotation = true;
    body->object()->SetLocalScale(c.scale);
    c.make(body->object());
    app->StepFrames(150);
    EXPECT_NEAR(body->object()->position().y, c.restY, 0.03f);
  }
}

TEST(PhysicsBodies, IgnoredLayerPairsPassThrough) {
  auto app = MakePhysicsApp("Empty");
  plat::World& w = app->world();
  Spawn<plat::BoxCollider>(w, "Ground", {0, -0.5f, 0}, w.settings().LayerIndex("Ground"))->size = {20, 1};
  auto* ghost = Spawn<plat::RigidBody>(w, "Ghost", {-2, 2, 0}, w.settings().LayerIndex("Ghost"));
  ghost->object()->Add<plat::BoxCollider>();
  // This box differs from the ghost in its layer and its place to the side. It lands on the same
  // ground, so the ghost's fall comes from the ignored pair and not from a missing floor.
  auto* solid = Spawn<plat::RigidBody>(w, "Solid", {2, 2, 0}, w.settings().LayerIndex("caugo"));
  solid->object()->Add<plat::BoxCollider>();
  app->StepFrames(90);
  EXPECT_LT(ghost->object()->position().y, -3);
  EXPECT_NEAR(solid->object()->position().y, 0.5f, 0.03f);
}

TEST(PhysicsBodies, MassSetOrFromDensityDecidesTheImpulseResponse) {
  // A mass of 0 means density times area: density 2 on a 2 by 1 box gives 4, so an impulse of 10
  // adds a speed of 2.5. A mass that is set wins over density: the last case would come to 12 but
  // stays at 5.
  struct Case {
    float mass, density;
    Vec2 size;
    float expectedMass;
  } cases[] = {{0, 1, {1, 1}, 1}, {0, 2, {2, 1}, 4}, {5, 1, {1, 1}, 5}, {5, 3, {2, 2}, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mass " + std::to_string(c.mass) + " density " + std::to_string(c.density));
    auto app = MakePhysicsApp("Empty");
    auto* body = Spawn<plat::RigidBody>(app->world(), "Body", {0, 0, 0});
    body->gravityScale = 0;
    body->mass = c.mass;
    auto* box = body->object()->Add<plat::BoxCollider>();
    box->size = c.size;
    box->density = c.density;
    // Two frames hold at least one physics step, so the body exists with its mass before the
    // impulse. Gravity is off to keep the speed from changing otherwise.
    app->Step();
    app->Step();
    body->AddImpulse({10, 0});
    EXPECT_NEAR(body->velocity().x, 10 / c.expectedMass, 1e-4f);
  }
}

TEST(PhysicsBodies, VelocityWrittenByCodeMovesTheBody) {
  auto app = MakePhysicsApp("Empty");
  auto* body = Spawn<plat::RigidBody>(app->world(), "Body", {0, 0, 0});
  body->bodyType = "kinematic";
  // The velocity is given before the first step and has to last until the body is simulated. A
  // kinematic body ignores gravity, so one second moves it by exactly (2, 1).
  body->SetVelocity({2, 1});
  app->StepFrames(60);
  EXPECT_NEAR(body->object()->position().x, 2, 1e-3f);
  EXPECT_NEAR(body->object()->position().y, 1, 1e-3f);
  EXPECT_EQ(body->velocity(), Vec2(2, 1));
}

TEST(PhysicsBodies, TheSameSceneRunsTheSameInTwoApps) {
  using State = std::map<std::string, std::array<float, 3>>;
  // Each run makes its own app and copies plain floats out of it, since the objects are gone once
  // the app is.
  auto run = [] {
    auto app = MakePhysicsApp("Pile");
    app->StepFrames(240);
    State s;
    for (const char* n : {"Crate1", "Crate2", "Ball1", "Ball2", "Wedge"}) {
      plat::SceneObject* o = Find(*app, n);
      s[n] = {o->position().x, o->position().y, o->euler().z};
    }
    return s;
  };
  State first = run(), second = run();
  ASSERT_EQ(first.size(), 5u);
  for (auto& [name, v] : first) {
    SCOPED_TRACE(name);
    // Compares the bytes, so the runs must agree to the last bit in position and angle; even 0
    // against -0 would fail.
    EXPECT_EQ(std::memcmp(v.data(), second[name].data(), sizeof v), 0);
  }
  // Everything fell and came to rest on the floor, the ramp or each other.
  for (auto& [name, v] : first) {
    EXPECT_LT(v[1], 4.0f) << name;
    EXPECT_GT(v[1], -0.6f) << name;
  }
}

}  // namespace

// Leaving a map removes its static shapes in bulk; what stays on the shared
// static body (a floor, a trigger zone) must go on as if nothing happened.
TEST(PhysicsBodies, DestroyingAMapKeepsTheStaticShapesThatStay) {
  // Run with a small map and a large one, as the outcome must not depend on how many shapes go at
  // once.
  for (int mapBoxes : {10, 300}) {
    SCOPED_TRACE(mapBoxes);
    auto app = MakePhysicsApp("Empty");
    plat::World& w = app->world();
    Spawn<plat::BoxCollider>(w, "Floor", {0, -0.5f, 0})->size = {20, 1};
    // The zone reaches from y = -1 to 3 and the box starts inside it, so the trigger is entered
    // before the box lands on the floor. That fixes the order of the two expected calls.
    auto* zone = Spawn<plat::BoxCollider>(w, "Zone", {0, 1, 0});
    zone->size = {4, 4};
    zone->isTrigger = true;
    zone->object()->SetTag("zone");
    auto* box = FallingBox(w, {0, 1, 0});
    auto* probe = box->object()->Add<PhysicsProbe>();
    plat::SceneObject* map = w.CreateObject("Map");
    // The map's boxes stand from x = 100 on, far from the floor and the zone. The one at 105
    // exists for both sizes and is probed before and after.
    for (int i = 0; i < mapBoxes; ++i) Spawn<plat::BoxCollider>(w, "B", {100.0f + i, 0, 0}, 0, map);
    app->StepFrames(60);
    ASSERT_NEAR(box->object()->position().y, 0.5f, 0.03f);
    const std::vector<std::string> before{"enter:zone", "contact:Untagged"};
    ASSERT_EQ(probe->calls, before);
    ASSERT_EQ(plat::Physics::OverlapPoint({105, 0}).size(), 1u);

    plat::Destroy(map);
    app->StepFrames(60);
    EXPECT_NEAR(box->object()->position().y, 0.5f, 0.03f) << "the floor holds";
    // If the remaining shapes were removed and added again, the probe would note a leave or a
    // second enter, and the list would grow.
    EXPECT_EQ(probe->calls, before) << "the pairs with the zone and the floor go on";
    EXPECT_TRUE(plat::Physics::OverlapPoint({105, 0}).empty());
    // This point lies inside the floor but outside the zone, which ends at x = 2, so exactly one
    // collider is expected.
    EXPECT_EQ(plat::Physics::OverlapPoint({5, -0.5f}).size(), 1u);
  }
}
