#include <gtest/gtest.h>

#include <functional>

#include "game/bot/RunPilot.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

// The game's run in miniature: moves right by writing its position, jumps
// from the ground with the A key's speed, and notes what it touches.
class CourseRunner : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<CourseRunner>&) {}
  bool run = false, sprint = true, jump = false;
  bool dead = false, finished = false, onGround = false;
  int carrots = 0, cups = 0, jumps = 0;

  void OnFrame() override {
    if (dead || finished) return;
    plat::Vec3 p = object()->position();
    plat::Vec2 feet{p.x, p.y - 0.6f};
    onGround = plat::Physics::OverlapCircle(feet, 0.3f, "Ground") || plat::Physics::OverlapCircle(feet, 0.3f, "caugo");
    if (run) object()->SetPosition({p.x + (sprint ? 10.f : 5.f) * plat::Time::deltaTime(), p.y, p.z});
    if (jump && onGround) {
      auto* rb = object()->Get<plat::RigidBody>();
      rb->SetVelocity({rb->velocity().x, 13.5f});
      ++jumps;
    }
  }
  void OnContactStart(const plat::Contact& c) override { dead |= c.otherTag == "dead"; }
  void OnTriggerEnter(plat::Collider* other) override {
    const std::string& tag = other->object()->tag();
    if (tag == "carrot") ++carrots, other->SetEnabled(false);
    if (tag == "cup") ++cups, other->SetEnabled(false);
    if (tag == "finish") finished = true;
  }
};
PLAT_REGISTER(CourseRunner);

struct Course {
  std::unique_ptr<plat::App> app = mdtest::MakeApp(MD_TEST_DATA "/bot");
  CourseRunner* runner = nullptr;
  RunPilot pilot;
  RunPilot::Body body;

  // `arrange` moves pieces before the physics settles, so the pilot's first
  // look sees them where they stand.
  explicit Course(const char* scene = "Course", const std::function<void(plat::World&)>& arrange = {}) {
    app->LoadScene(scene);
    if (arrange) arrange(app->world());
    runner = app->world().FindWithTag("Player")->Get<CourseRunner>();
    EXPECT_TRUE(RunPilot::MeasureBody(runner->object(), body));
    body.groundCheck = {0, -0.6f};  // at its feet, as the runner tests the ground
    app->StepFrames(30);  // settle on the ground
    runner->run = true;
  }
  // Plays the pilot's choices until the runner dies, finishes or runs out of time.
  void Play(std::vector<float>* jumpsAt = nullptr) {
    for (int frame = 0; frame < 60 * 20 && !runner->dead && !runner->finished; ++frame) {
      RunPilot::Decision d = Look();
      runner->sprint = d.sprint;
      // A key press lasts a frame, as the bot's taps of A do.
      runner->jump = d.jump && !runner->jump;
      if (jumpsAt && runner->jump && runner->onGround) jumpsAt->push_back(body.position.x);
      app->Step();
    }
  }
  RunPilot::Decision Look() {
    plat::Vec3 p = runner->object()->position();
    body.position = {p.x, p.y};
    body.verticalSpeed = runner->object()->Get<plat::RigidBody>()->velocity().y;
    body.grounded = runner->onGround;
    body.gravity = -40;
    return pilot.Decide(body);
  }
};

TEST(RunPilot, MeasuresTheSolidBoxAroundTheOrigin) {
  Course c;
  EXPECT_NEAR(c.body.left, -0.4f, 1e-4f);
  EXPECT_NEAR(c.body.right, 0.4f, 1e-4f);
  EXPECT_NEAR(c.body.bottom, -0.6f, 1e-4f);
  EXPECT_NEAR(c.body.top, 0.6f, 1e-4f);
}

// Spike, gap, a pickup on the ground, a step up, a cup in the air, a pit with
// a hazard at the bottom, a bridge, the finish: the pilot gets through alive
// with everything, jumping only where it must or where a pickup is.
TEST(RunPilot, RunsTheCourseAliveTakingThePickups) {
  Course c;
  std::vector<float> jumpsAt;
  c.Play(&jumpsAt);
  EXPECT_FALSE(c.runner->dead) << "at x " << c.runner->object()->position().x;
  EXPECT_TRUE(c.runner->finished) << "at x " << c.runner->object()->position().x;
  EXPECT_EQ(c.runner->carrots, 1);
  EXPECT_EQ(c.runner->cups, 1);
  // Spike, gap, step, cup, pit: five obstacles, and no hopping across the flat.
  EXPECT_GE(jumpsAt.size(), 4u);
  EXPECT_LE(jumpsAt.size(), 7u);
  for (float x : jumpsAt) EXPECT_FALSE(x > 2 && x < 6) << "jumped on open ground at " << x;
}

// Two single hazards 8.5 apart: too far for one jump to clear both, too near
// for a loose landing. The runner's jump, like the game's, only takes effect
// in the frame after the key, so a model that lifts off at once lands short
// of its plan; and the take-off for the second lies more than 0.75 s ahead
// when the first is cleared, where a short-sighted plan gives up sprinting.
// Where the pair stands shifts how the frames fall on it.
TEST(RunPilot, ClearsTwoHazardsEightAndAHalfApart) {
  for (float first : {10.0f, 11.3f, 12.0f, 12.45f, 13.1f, 14.2f, 15.75f, 17.0f}) {
    Course c("Pair", [first](plat::World& w) {
      w.FindPath("First")->SetPosition({first, 0.25f, 0});
      w.FindPath("Second")->SetPosition({first + 8.5f, 0.25f, 0});
    });
    std::vector<float> jumpsAt;
    c.Play(&jumpsAt);
    EXPECT_FALSE(c.runner->dead) << "pair at " << first << ", died at x " << c.runner->object()->position().x;
    EXPECT_TRUE(c.runner->finished) << "pair at " << first;
    // One jump each: a hop that lands in front of the first hazard leaves no
    // room to take off again.
    EXPECT_EQ(jumpsAt.size(), 2u) << "pair at " << first;
  }
}

TEST(RunPilot, OnOpenGroundSprintsWithoutJumping) {
  Course c;
  RunPilot::Decision d = c.Look();  // at x 2; the spike is 10 ahead, further than it looks
  EXPECT_TRUE(d.sprint);
  EXPECT_FALSE(d.jump);
}

}  // namespace
