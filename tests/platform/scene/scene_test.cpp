/*
 * Boots an app on small test scenes and checks how scenes are loaded, replaced, copied and
 * queried. Recorder writes its lifecycle hooks and operations into the shared g_events log, and
 * the tests read order and presence from that log. Keeper stands for an object that outlives a
 * scene load. The fixture clears the log and builds a new app for each test, but Recorder::loads
 * carries over from test to test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

std::vector<std::string> g_events;

// Test behaviour that logs each hook with its label, so that several instances can be told apart
// in one log.
class Recorder : public plat::Behaviour {
 public:
  std::string label;
  plat::SceneObject* peer = nullptr;
  Recorder* peerRecorder = nullptr;
  std::vector<int> items;
  // Not reset between tests, so compare it with an earlier reading and not with a fixed number.
  static int loads;

  // The strings are the names looked up at run time: CallOperation("Pick", 4) reaches Pick through
  // this table, and a name not listed here is reported as unknown.
  static void Reflect(plat::ClassBuilder<Recorder>& c) {
    c.Field("label", &Recorder::label)
        .Field("peer", &Recorder::peer)
        .Field("peerRecorder", &Recorder::peerRecorder)
        .Field("items", &Recorder::items)
        .Static("loads", &Recorder::loads)
        .Op("Ping", &Recorder::Ping)
        .Op("Pick", &Recorder::Pick);
  }
  // Fields loaded from the scene are already set here, which is why the log can show "create:hud"
  // and not an empty label.
  void OnCreate() override {
    ++loads;
    g_events.push_back("create:" + label);
  }
  void OnEnable() override { g_events.push_back("enable:" + label); }
  void OnDisable() override { g_events.push_back("disable:" + label); }
  void OnStart() override { g_events.push_back("start:" + label); }
  // Counted, not logged, so frames do not crowd the lifecycle entries in g_events.
  void OnFrame() override { ++frames; }
  void OnDestroy() override { g_events.push_back("destroy:" + label); }
  void Ping() { g_events.push_back("ping:" + label); }
  void Pick(int n) { g_events.push_back("pick:" + label + ":" + std::to_string(n)); }
  int frames = 0;
};
int Recorder::loads = 0;
PLAT_REGISTER(Recorder);

// Survives scene loads; a later copy removes itself when created.
class Keeper : public plat::Behaviour {
 public:
  // Set by the first Keeper created and cleared only when that same one is destroyed.
  static Keeper* instance;
  static void Reflect(plat::ClassBuilder<Keeper>& c) {}
  void OnCreate() override {
    if (!instance) {
      object()->KeepAcrossLoads();
      instance = this;
    } else if (instance != this) {
      plat::Destroy(object());
    }
  }
  void OnDestroy() override {
    // A later copy also gets here when it is removed; without the test it would clear the pointer
    // to the survivor.
    if (instance == this) instance = nullptr;
  }
};
Keeper* Keeper::instance = nullptr;
PLAT_REGISTER(Keeper);

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // Must come before the app is made: with a leftover pointer, this test's first Keeper would
    // take itself for a copy and destroy itself.
    Keeper::instance = nullptr;
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
  }
  void TearDown() override { app.reset(); }
  plat::World& world() { return app->world(); }
  std::unique_ptr<plat::App> app;
};

// Returns the log's size when the entry is missing, so "less than g_events.size()" means it was
// logged and "equal" means it was not. With 6 entries, a missing one gives 6.
size_t IndexOf(const std::string& e) {
  return size_t(std::find(g_events.begin(), g_events.end(), e) - g_events.begin());
}

TEST_F(SceneTest, CreationFollowsFileOrderAndPrecedesEveryStart) {
  ASSERT_TRUE(app->Boot());
  app->Step();
  std::vector<std::string> expectedPrefix = {"create:hud", "enable:hud", "create:manager", "enable:manager",
                                             "create:child", "enable:child"};
  // The next line copies the first six entries, so a shorter log has to stop the test here.
  ASSERT_GE(g_events.size(), expectedPrefix.size());
  EXPECT_EQ(std::vector<std::string>(g_events.begin(), g_events.begin() + 6), expectedPrefix);
  // The loop leaves lastCreate at the highest create index, while firstStart begins past the end
  // and is lowered to the smallest start index.
  size_t lastCreate = 0, firstStart = g_events.size();
  for (size_t i = 0; i < g_events.size(); ++i) {
    if (g_events[i].rfind("create:", 0) == 0) lastCreate = i;
    if (g_events[i].rfind("start:", 0) == 0) firstStart = std::min(firstStart, i);
  }
  EXPECT_LT(lastCreate, firstStart);
  // The inactive object is created only when first shown, then started.
  EXPECT_EQ(IndexOf("create:hidden"), g_events.size());
  // FindPath reaches inactive objects too, unlike the tag and FindFirst lookups.
  world().FindPath("Manager/Hidden")->SetActive(true);
  app->Step();
  EXPECT_LT(IndexOf("create:hidden"), IndexOf("start:hidden"));
  // Needed beside the line above: a missing start would give the log's size there and still pass
  // as later than the create.
  EXPECT_LT(IndexOf("start:hidden"), g_events.size());
}

TEST_F(SceneTest, FieldsBindReferencesArraysAndComponents) {
  ASSERT_TRUE(app->Boot());
  auto* hud = world().FindPath("Hud")->Get<Recorder>();
  auto* manager = world().FindPath("Manager")->Get<Recorder>();
  EXPECT_EQ(hud->peer, world().FindPath("Manager"));
  EXPECT_EQ(hud->peerRecorder, manager);
  EXPECT_EQ(manager->items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(world().FindPath("Manager/Child")->position(), plat::Vec3(1, 2, 0));
}

TEST_F(SceneTest, LoadErrorsNameFileObjectAndField) {
  struct Case {
    const char* scene;
    std::vector<std::string> mentions;
  } cases[] = {
      {"BadField", {"BadField.json", "Menu/Panel", "colletectedCarrot"}},
      {"BadRef", {"BadRef.json", "'Menu'", "peer", "Nowhere/Else"}},
      {"BadVersion", {"BadVersion.json", "unknown format version 7"}},
  };
  for (const Case& c : cases) {
    // Clearing for each case makes the count of one below apply to this load alone.
    plat::Log::ClearCapture();
    EXPECT_FALSE(app->LoadScene(c.scene)) << c.scene;
    // An assert, because the loop below reads element 0.
    ASSERT_EQ(plat::Log::Captured().size(), 1u) << c.scene;
    for (const std::string& m : c.mentions)
      EXPECT_NE(plat::Log::Captured()[0].find(m), std::string::npos) << plat::Log::Captured()[0] << " lacks " << m;
    EXPECT_EQ(world().objectCount(), 0u) << "a failed load leaves nothing behind";
  }
}

// A chain of objects, each the only child of the one before.
std::string ChildChain(int depth) {
  // The result holds depth nested objects plus the leaf: ChildChain(2) makes "o", "o" and "leaf",
  // three in all. Each "]}" closes one children list and its object, and the last one closes the
  // whole document.
  std::string s = R"({"format": 1, "objects": [)";
  for (int i = 0; i < depth; ++i) s += R"({"name": "o", "children": [)";
  s += R"({"name": "leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

TEST_F(SceneTest, DeepChildrenAreRefusedNamingTheFile) {
  std::string path = testing::TempDir() + "/scene_deep_children.json";
  // 100 levels load and 200 do not, so the loader's limit lies between them.
  const std::pair<int, bool> cases[] = {{100, true}, {200, false}, {15000, false}};
  for (auto [depth, loads] : cases) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadFile reads it.
    std::ofstream(path) << ChildChain(depth);
    std::string error;
    EXPECT_EQ(plat::SceneLoader::LoadFile(world(), path, error), loads) << depth << ": " << error;
    if (loads) {
      EXPECT_EQ(world().objectCount(), size_t(depth) + 1);
      // Empties the world, or the count of 0 expected after the next refused file would fail.
      world().DestroyAllNow();
    } else {
      // rfind with position 0 matches only at the start, so the message must begin with the path.
      EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
      EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
      EXPECT_EQ(world().objectCount(), 0u);
    }
  }
  std::remove(path.c_str());
}

TEST_F(SceneTest, ReloadMakesNewBehavioursWhileStaticsAndSurvivorsStay) {
  ASSERT_TRUE(app->Boot());
  app->Step();
  Recorder* first = world().FindFirst<Recorder>();
  Keeper* keeper = Keeper::instance;
  plat::SceneObject* keeperObject = keeper->object();
  int loadsBefore = Recorder::loads;

  plat::Scenes::Load("Order");
  // The first step still runs the old scene and loads the new one at its end; the second is the
  // new scene's first frame. A new Recorder therefore has 1 frame, where a surviving one would
  // have 3.
  app->StepFrames(2);
  Recorder* second = world().FindFirst<Recorder>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->frames, 1) << "a fresh behaviour, not the old one";
  EXPECT_GT(Recorder::loads, loadsBefore) << "static fields survive the load";
  EXPECT_EQ(Keeper::instance, keeper) << "the first keeper survives";
  int keepers = 0;
  world().ForEach<Keeper>([&](Keeper&) { ++keepers; });
  EXPECT_EQ(keepers, 1) << "the later copy destroyed itself";
  // Reads through the pointer taken before the load, so the kept object must still be the same
  // live one.
  EXPECT_EQ(keeperObject->world(), &world());
  (void)first;

  plat::Scenes::Load(1);
  app->Step();
  EXPECT_EQ(world().activeSceneName(), "Second");
  EXPECT_EQ(plat::Scenes::ActiveIndex(), 1);
  EXPECT_EQ(Keeper::instance, keeper);
}

TEST_F(SceneTest, SceneLoadRequestedDuringFrameHappensAtItsEnd) {
  ASSERT_TRUE(app->Boot());
  app->Step();
  plat::Scenes::Load("Second");
  // Load only files a request; the old scene stays whole until the next step ends.
  EXPECT_EQ(world().activeSceneName(), "Order");
  EXPECT_NE(world().FindPath("Hud"), nullptr);
  app->Step();
  EXPECT_EQ(world().activeSceneName(), "Second");
  EXPECT_EQ(world().FindPath("Hud"), nullptr);
  EXPECT_LT(IndexOf("destroy:hud"), g_events.size());
}

TEST_F(SceneTest, ActivationHooksAndInactiveObjectsGetNoFrames) {
  ASSERT_TRUE(app->Boot());
  app->Step();
  plat::SceneObject* manager = world().FindPath("Manager");
  auto* child = world().FindPath("Manager/Child")->Get<Recorder>();
  // Only the parent is switched. The child's own switch stays on, so it goes inactive and comes
  // back together with the parent.
  manager->SetActive(false);
  EXPECT_FALSE(child->object()->activeInHierarchy());
  EXPECT_LT(IndexOf("disable:child"), g_events.size());
  int frames = child->frames;
  app->StepFrames(3);
  EXPECT_EQ(child->frames, frames);
  manager->SetActive(true);
  app->Step();
  // The step right after switching on already includes a frame call.
  EXPECT_EQ(child->frames, frames + 1);
}

TEST_F(SceneTest, NamedOperationsAndUnknownNames) {
  ASSERT_TRUE(app->Boot());
  plat::SceneObject* hud = world().FindPath("Hud");
  hud->CallOperation("Pick", 4);
  hud->CallOperation("Ping");
  EXPECT_LT(IndexOf("pick:hud:4"), g_events.size());
  EXPECT_LT(IndexOf("ping:hud"), g_events.size());
  // Cleared so that the comparison below covers the whole log: exactly one message.
  plat::Log::ClearCapture();
  size_t before = g_events.size();
  hud->Get<Recorder>()->CallOperation("Nope");
  EXPECT_EQ(g_events.size(), before);
  EXPECT_EQ(plat::Log::Captured(), (std::vector<std::string>{"No operation Nope on Recorder"}));
}

TEST_F(SceneTest, CopiesAndTemplatesRemapInternalReferences) {
  ASSERT_TRUE(app->Boot());
  plat::ObjectTemplate* t = plat::Resources::LoadTemplate("Spark");
  ASSERT_NE(t, nullptr);
  plat::SceneObject* a = world().Instantiate(*t, plat::Vec3(5, 0, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->position(), plat::Vec3(5, 0, 0));
  EXPECT_EQ(a->Get<Recorder>()->peer, a->FindChild("Tip"));
  // Tip sits at (0, 1, 0) from its root, so placing the root at (5, 0, 0) puts it at (5, 1, 0).
  EXPECT_EQ(a->FindChild("Tip")->position(), plat::Vec3(5, 1, 0));

  plat::SceneObject* b = world().Instantiate(*a);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->Get<Recorder>()->peer, b->FindChild("Tip")) << "a reference inside the copy points to the copy";
  plat::SceneObject* hud = world().FindPath("Hud");
  plat::SceneObject* c = world().Instantiate(*hud);
  EXPECT_EQ(c->Get<Recorder>()->peer, world().FindPath("Manager")) << "a reference outside stays";
  EXPECT_EQ(plat::Resources::LoadTemplate("Missing"), nullptr);
}

TEST_F(SceneTest, ReparentingKeepsWorldPlacement) {
  ASSERT_TRUE(app->Boot());
  plat::SceneObject* parent = world().CreateObject("Parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalEuler({0, 0, 90});
  parent->SetLocalScale({2, 2, 1});
  plat::SceneObject* o = world().CreateObject("O");
  o->SetPosition({10, 4, 0});
  // With true, the world placement is kept and the local values are worked out anew. The offset
  // (10, 4) - (10, 0) = (0, 4) turned by -90 degrees is (4, 0), and divided by the scale of 2 it
  // is (2, 0). The local scale becomes 1 / 2 = 0.5.
  o->SetParent(parent, true);
  EXPECT_NEAR(o->position().x, 10, 1e-4);
  EXPECT_NEAR(o->position().y, 4, 1e-4);
  EXPECT_NEAR(o->localPosition().x, 2, 1e-4) << "rotated by -90 and halved";
  EXPECT_NEAR(o->localPosition().y, 0, 1e-4);
  EXPECT_NEAR(o->localScale().x, 0.5f, 1e-5);
  // Now the local values stay and the world position follows: (2, 0) doubled is (4, 0), turned by
  // 90 degrees (0, 4), plus the parent's new origin.
  parent->SetLocalPosition({0, 0, 0});
  EXPECT_NEAR(o->position().x, 0, 1e-4);
  EXPECT_NEAR(o->position().y, 4, 1e-4);
}

TEST_F(SceneTest, FindWithTagAndFindFirstSeeOnlyActiveObjects) {
  ASSERT_TRUE(app->LoadScene("Second"));
  plat::SceneObject* other = world().FindPath("Other");
  EXPECT_EQ(plat::FindWithTag("Player"), other);
  other->SetActive(false);
  EXPECT_EQ(plat::FindWithTag("Player"), nullptr);
  // The component lookup skips hidden objects just as the tag lookup does.
  EXPECT_EQ(world().FindFirst<Recorder>(), nullptr);
}

}  // namespace
