/*
 * Gives the physics engine shapes, body values and project settings it cannot use, then checks
 * that it logs them and that the simulation goes on. Each test builds an app, spoils some input,
 * steps frames, and reads back both the captured log and the state of the world. The log capture
 * is cleared before the input under test is used, since the searches cover whatever has been
 * captured since then.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "tests/platform/physics/PhysicsProbe.h"

using namespace physicstest;
using plat::Vec2;
using plat::Vec3;

namespace {

// Looks for the text anywhere in a captured line, so tests can search for an object's name or a
// setting's key without fixing the full wording.
bool Logged(const std::string& part) {
  for (auto& l : plat::Log::Captured())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Box2D asserts on most of these; the engine must refuse them first.
TEST(PhysicsBadInput, UnusableShapesAreLoggedAndLeftOut) {
  // The case name also becomes the object's name, which is what the log is searched for. The last
  // field says whether the collider still counts as simulated after stepping.
  struct Case {
    const char* name;
    std::function<plat::Collider*(plat::SceneObject*)> make;
    bool keepsAShape;
  } cases[] = {
      {"BoxOfNoSize", [](plat::SceneObject* o) { auto* b = o->Add<plat::BoxCollider>(); b->size = {0, 1}; return b; }, false},
      {"ScaledToNothing", [](plat::SceneObject* o) { o->SetLocalScale({1, 0, 1}); return o->Add<plat::BoxCollider>(); }, false},
      {"NegativeRadius", [](plat::SceneObject* o) { auto* c = o->Add<plat::CircleCollider>(); c->radius = -1; return c; }, false},
      {"TwoPointPolygon", [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>(); p->points = {{0, 0}, {1, 0}}; return p; }, false},
      {"FlatPolygon", [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>(); p->points = {{0, 0}, {1, 0}, {2, 0}, {3, 1e-7f}}; return p; }, false},
      {"RepeatedPoints", [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>(); p->points = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}}; return p; }, true},
      {"BowTie", [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>(); p->points = {{0, 0}, {1, 1}, {1, 0}, {0, 1}}; return p; }, true},
      {"OnePointEdge", [](plat::SceneObject* o) {
         auto* e = o->Add<plat::EdgeCollider>(); e->points = {{0, 0}}; return e; }, false},
      {"EdgeOfRepeats", [](plat::SceneObject* o) {
         auto* e = o->Add<plat::EdgeCollider>(); e->points = {{0, 0}, {0, 0}, {0.001f, 0}}; return e; }, false},
      {"LoopOfTwo", [](plat::SceneObject* o) {
         auto* e = o->Add<plat::EdgeCollider>(); e->points = {{0, 0}, {1, 0}, {1, 0}}; e->loop = true; return e; }, true},
      {"NaNPoint", [](plat::SceneObject* o) {
         auto* p = o->Add<plat::PolygonCollider>(); p->points = {{0, 0}, {1, 0}, {NAN, 1}}; return p; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = MakePhysicsApp("Empty");
    // Cleared once the app is up, so messages from loading the scene cannot satisfy the search
    // below.
    plat::Log::ClearCapture();
    plat::SceneObject* o = app->world().CreateObject(c.name);
    plat::Collider* col = c.make(o);
    // A sound body beside the bad shape shows that the world still steps. Twenty frames are a
    // third of a second, enough to drop it about half a unit from y = 3.
    auto* box = Spawn<plat::RigidBody>(app->world(), "Faller", {0, 3, 0});
    box->object()->Add<plat::BoxCollider>();
    app->StepFrames(20);
    EXPECT_EQ(col->simulated(), c.keepsAShape);
    // A shape left out must be logged by name. The bow tie, whose outline crosses itself, keeps a
    // shape but is logged as well. Repeated points and the loop of two leave no message.
    EXPECT_EQ(Logged(c.name), !c.keepsAShape || std::string(c.name) == "BowTie");
    EXPECT_LT(box->object()->position().y, 3) << "the rest of the world runs on";
  }
}

TEST(PhysicsBadInput, BodyValuesOutOfRangeAreRefused) {
  auto app = MakePhysicsApp("Empty");
  plat::Log::ClearCapture();
  plat::World& w = app->world();
  plat::SceneObject* o = w.CreateObject("Odd");
  o->SetPosition({NAN, 2, 0});
  auto* body = o->Add<plat::RigidBody>();
  body->bodyType = "wobbly";
  body->linearDamping = -3;
  o->Add<plat::BoxCollider>();
  body->SetVelocity({INFINITY, 0});
  app->StepFrames(10);
  EXPECT_TRUE(Logged("Odd"));
  EXPECT_TRUE(Logged("wobbly"));
  EXPECT_TRUE(Logged("velocity"));
  // The NaN x set above must not still be there after the steps, and the infinite velocity must
  // not have been taken over.
  EXPECT_TRUE(std::isfinite(o->position().x));
  EXPECT_TRUE(std::isfinite(body->velocity().x));
  // Placed at a usable point again, it simulates as a dynamic body.
  o->SetPosition({0, 2, 0});
  app->StepFrames(10);
  EXPECT_LT(o->position().y, 2);
  EXPECT_TRUE(o->Get<plat::BoxCollider>()->simulated());
}

TEST(PhysicsBadInput, BadProjectSettingsFallBackToDefaults) {
  // Cleared before the app is made, because the complaints about the settings are searched for
  // right after that.
  plat::Log::ClearCapture();
  auto app = mdtest::MakeApp(MD_TEST_DATA "/physics/bad");
  auto* physics = app->System<plat::PhysicsSystem>();
  EXPECT_EQ(physics->gravity(), Vec2(0, -9.81f));
  EXPECT_FLOAT_EQ(physics->fixedStep(), 0.02f);
  EXPECT_TRUE(Logged("gravity"));
  EXPECT_TRUE(Logged("fixedStep"));
  EXPECT_TRUE(Logged("16 layers"));
  EXPECT_TRUE(Logged("Nowhere"));
  // The usable ignore entry still holds: L1 and L2 pass through each other.
  app->LoadScene("Empty");
  plat::World& w = app->world();
  // The floor's top lies at y = 0 on layer 2. Box A is on layer 1, which ignores layer 2; box B on
  // layer 0 does collide.
  Spawn<plat::BoxCollider>(w, "Floor", {0, -0.5f, 0}, 2)->size = {10, 1};
  auto* a = Spawn<plat::RigidBody>(w, "A", {-2, 1, 0}, 1);
  a->object()->Add<plat::BoxCollider>();
  auto* b = Spawn<plat::RigidBody>(w, "B", {2, 1, 0}, 0);
  b->object()->Add<plat::BoxCollider>();
  // Past the 16 physics layers nothing collides and queries see nothing.
  auto* c = Spawn<plat::BoxCollider>(w, "High", {5, 5, 0}, 17);
  app->StepFrames(60);
  // A second of free fall takes A about five units down from y = 1, well past the floor. B stops
  // with its centre half its side above the top, at 0.5.
  EXPECT_LT(a->object()->position().y, -2);
  EXPECT_NEAR(b->object()->position().y, 0.5f, 0.03f);
  EXPECT_TRUE(c->simulated());
  // A point query with no mask given still finds the box on layer 17. The circle query with
  // 0xFFFF, the lowest sixteen bits, does not, and a layer that high gets an empty mask by name.
  EXPECT_TRUE(plat::Physics::OverlapPoint({5, 5}).size() == 1);
  EXPECT_FALSE(plat::Physics::OverlapCircle({5, 5}, 1, 0xFFFF));
  EXPECT_EQ(plat::Physics::LayerMask("L17"), 0);
}

}  // namespace
