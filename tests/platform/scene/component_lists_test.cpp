#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

// The world's per-type lists, start queue, frame list and cached active state,
// driven through the public calls game code uses.
namespace {

std::vector<std::string> g_log;

// Has a frame step; hooks can run extra work.
class Ticker : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<Ticker>&) {}
  std::string label;
  std::function<void()> onStart, onFrame;
  void OnStart() override {
    g_log.push_back("start:" + label);
    if (onStart) onStart();
  }
  void OnFrame() override {
    g_log.push_back("frame:" + label);
    if (onFrame) onFrame();
  }
};
PLAT_REGISTER(Ticker);

// A subclass that does not declare its own frame step still has one.
class SubTicker : public Ticker {
 public:
  static void Reflect(plat::ClassBuilder<SubTicker>&) {}
};
PLAT_REGISTER(SubTicker);

// No frame step; records whether its object looked active when switched off.
class Watcher : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<Watcher>&) {}
  void OnDisable() override { g_log.push_back(std::string("disable active=") + (object()->activeInHierarchy() ? "1" : "0")); }
};
PLAT_REGISTER(Watcher);

class ComponentLists : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
  }
  plat::World& w() { return app->world(); }
  Ticker* Make(const std::string& label, plat::SceneObject* parent = nullptr) {
    auto* t = w().CreateObject(label, parent)->Add<Ticker>();
    t->label = label;
    return t;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    w().ForEach<Ticker>([&](Ticker& t) { out.push_back(t.label); });
    return out;
  }
  std::unique_ptr<plat::App> app;
};

TEST_F(ComponentLists, FrameStepIsDetectedFromTheClass) {
  EXPECT_TRUE(plat::Registry::Of<Ticker>().hasFrame);
  EXPECT_TRUE(plat::Registry::Of<SubTicker>().hasFrame);
  EXPECT_FALSE(plat::Registry::Of<Watcher>().hasFrame);
  EXPECT_FALSE(plat::Registry::Of<plat::BoxCollider>().hasFrame);
}

TEST_F(ComponentLists, QueriesFollowAddsSwitchesAndDestructionInCreationOrder) {
  Ticker* a = Make("a");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a"}));  // the list is made by this first query
  Ticker* b = Make("b");
  auto* sub = w().CreateObject("s")->Add<SubTicker>();
  sub->label = "s";
  Make("c");
  // A base-class query holds the subclass, in creation order.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "b", "s", "c"}));
  EXPECT_EQ(w().FindFirst<SubTicker>(), sub);

  // Disabled or hidden components stay listed but are not the first active one.
  a->SetEnabled(false);
  EXPECT_EQ(w().FindFirst<Ticker>(), b);
  b->object()->SetActive(false);
  EXPECT_EQ(w().FindFirst<Ticker>(), sub);
  EXPECT_EQ(w().CountOf<Ticker>(), 4u);

  // Destroying during a walk: the destroyed one is skipped at once, one added is
  // visited at the end, and after the flush the list is compact and still ordered.
  std::vector<std::string> seen;
  w().ForEach<Ticker>([&](Ticker& t) {
    seen.push_back(t.label);
    if (t.label == "a") plat::Destroy(sub->object());
    if (t.label == "c") Make("d");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  w().FlushDestroyed();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(w().FindFirst<SubTicker>(), nullptr);
  plat::Destroy(a->object());
  w().FlushDestroyed();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(w().FindFirst<Ticker>()->label, "c");

  // Copies join the lists like any other new component.
  plat::SceneObject* copy = plat::Instantiate(*w().FindPath("c"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(w().CountOf<Ticker>(), 4u);
  EXPECT_EQ(w().FindFirst<Ticker>(), w().FindPath("c")->Get<Ticker>());
}

TEST_F(ComponentLists, StartsRunInCreationOrderOnceEnabled) {
  Make("a");
  Ticker* b = Make("b");
  Ticker* c = Make("c");
  Ticker* late = nullptr;
  b->SetEnabled(false);
  // An earlier component switched on by a later one's start waits for the next
  // pass; a component made by a start runs in the same pass.
  c->onStart = [&] {
    b->SetEnabled(true);
    late = Make("late");
  };
  app->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"start:a", "start:c", "start:late", "frame:a", "frame:c", "frame:late"}));
  g_log.clear();
  app->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"start:b", "frame:a", "frame:b", "frame:c", "frame:late"}));

  // Switched off before its start step: no start until it is switched on again.
  g_log.clear();
  Ticker* d = Make("d");
  d->object()->SetActive(false);
  app->Step();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "start:d"), 0);
  d->object()->SetActive(true);
  app->Step();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "start:d"), 1);
  // Destroyed while waiting: never started, and nothing is left dangling.
  Ticker* e = Make("e");
  plat::Destroy(e->object());
  g_log.clear();
  app->Step();
  app->Step();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "start:e"), 0);
}

TEST_F(ComponentLists, FrameCallsSkipWhatIsSwitchedOffDuringTheFrame) {
  Ticker* a = Make("a");
  Ticker* b = Make("b");
  Ticker* c = Make("c");
  app->Step();
  a->onFrame = [&] {
    b->SetEnabled(false);
    plat::Destroy(c->object());
    a->onFrame = nullptr;
  };
  g_log.clear();
  app->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:a"}));
  b->SetEnabled(true);
  g_log.clear();
  app->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:a", "frame:b"}));
}

TEST_F(ComponentLists, ActiveInHierarchyFollowsSwitchesAndReparenting) {
  plat::SceneObject* root = w().CreateObject("Root");
  plat::SceneObject* mid = w().CreateObject("Mid", root);
  plat::SceneObject* leaf = w().CreateObject("Leaf", mid);
  plat::SceneObject* other = w().CreateObject("Other");
  leaf->Add<Watcher>();
  auto state = [&] {
    return std::string(root->activeInHierarchy() ? "1" : "0") + (mid->activeInHierarchy() ? "1" : "0") +
           (leaf->activeInHierarchy() ? "1" : "0") + (other->activeInHierarchy() ? "1" : "0");
  };
  EXPECT_EQ(state(), "1111");
  root->SetActive(false);
  EXPECT_EQ(state(), "0001");
  // Hooks saw the object as it was, active.
  EXPECT_EQ(g_log, (std::vector<std::string>{"disable active=1"}));
  mid->SetActive(false);  // hidden twice over
  root->SetActive(true);
  EXPECT_EQ(state(), "1001");
  mid->SetParent(other);  // still off by itself
  EXPECT_EQ(state(), "1001");
  mid->SetActive(true);
  EXPECT_EQ(state(), "1111");
  other->SetActive(false);  // the moved subtree follows its new parent
  EXPECT_EQ(state(), "1000");
  leaf->SetParent(root);  // out from under the hidden parent
  EXPECT_EQ(state(), "1010");
  leaf->SetParent(other);  // and back under it
  EXPECT_EQ(state(), "1000");
  // A copy under a hidden parent starts hidden; made at the root it is active.
  w().CreateObject("Kid", mid);
  plat::SceneObject* copy = plat::Instantiate(*mid, other);
  ASSERT_EQ(copy->children().size(), 1u);
  EXPECT_FALSE(copy->activeInHierarchy());
  EXPECT_FALSE(copy->children().front()->activeInHierarchy());
  other->SetActive(true);
  EXPECT_TRUE(copy->children().front()->activeInHierarchy());
  EXPECT_TRUE(w().CreateObject("New", other)->activeInHierarchy());
}

TEST_F(ComponentLists, FindWithTagFollowsRetaggingSwitchesAndDestruction) {
  plat::SceneObject* a = w().CreateObject("A");
  plat::SceneObject* b = w().CreateObject("B");
  EXPECT_EQ(plat::FindWithTag("Player"), nullptr);
  b->SetTag("Player");
  EXPECT_EQ(plat::FindWithTag("Player"), b);
  a->SetTag("Player");
  EXPECT_EQ(plat::FindWithTag("Player"), a) << "the first in creation order";
  a->SetActive(false);
  EXPECT_EQ(plat::FindWithTag("Player"), b);
  plat::Destroy(b);
  EXPECT_EQ(plat::FindWithTag("Player"), nullptr) << "destroyed this frame: no longer found";
  w().FlushDestroyed();
  plat::SceneObject* copy = plat::Instantiate(*a);
  EXPECT_EQ(plat::FindWithTag("Player"), nullptr) << "the copy is inactive like its original";
  copy->SetActive(true);
  EXPECT_EQ(plat::FindWithTag("Player"), copy);
  EXPECT_EQ(plat::FindWithTag("Untagged"), nullptr);
  w().CreateObject("C");
  EXPECT_EQ(plat::FindWithTag("Untagged")->name(), "C");
}

}  // namespace
