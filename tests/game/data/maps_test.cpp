// The thirty maps and the level data, loaded the way the game loads them: the
// template "<level><map>" instantiated at (-7, -1.23, 100), checked against
// "DataMap" entry <map>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/play/Carrot.h"
#include "game/play/Cup.h"
#include "game/play/Spring.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

const plat::Vec3 kMapOrigin(-7, -1.23f, 100);
constexpr float kTol = 1e-3f;

// "x y" as the game reads it: x before the first blank, y from the blank on.
std::optional<plat::Vec2> Coord(const plat::JsonValue& v) {
  std::string s = v.Text();
  size_t b = s.find(' ');
  if (b == std::string::npos) return std::nullopt;
  auto x = plat::ParseFloat(s.substr(0, b));
  auto y = plat::ParseFloat(s.substr(b));
  if (!x || !y) return std::nullopt;
  return plat::Vec2(*x, *y);
}

void Walk(plat::SceneObject* o, std::vector<plat::SceneObject*>& out) {
  out.push_back(o);
  for (plat::SceneObject* c : o->children()) Walk(c, out);
}

// The pairs of tag and layer a collider may carry, solid or trigger, as the
// character's code reads them.
const std::set<std::tuple<std::string, std::string, bool>> kKnownColliders = {
    {"Untagged", "Ground", false}, {"docxuong", "Ground", false},     {"docngang", "Ground", false},
    {"Untagged", "caugo", false},  {"dead", "Props", false},          {"dongxuongbegin", "Default", true},
    {"doclenbegin", "Default", true}, {"hetdoc", "Default", true},    {"carrot", "Props", true},
    {"cup", "Props", true},        {"checkPoint", "Props", true},     {"finish", "Props", true},
    {"Spring", "Props", true},     {"Untagged", "Default", false},  // a low beam over the path
};

bool IsWalkable(const plat::Collider* c, const plat::ProjectSettings& s) {
  std::string layer = s.LayerName(c->object()->layer());
  return !c->isTrigger && (layer == "Ground" || layer == "caugo");
}

class MapsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_SOURCE_ASSETS);
    auto text = plat::Resources::LoadText("DataMap");
    ASSERT_TRUE(text.has_value());
    auto parsed = plat::ParseJson(*text);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    data = parsed.value;
  }

  // Instantiates the map and steps once so the physics holds its colliders.
  plat::SceneObject* Load(const std::string& name) {
    plat::Log::ClearCapture();
    plat::ObjectTemplate* t = plat::Resources::LoadTemplate(name);
    if (!t) return nullptr;
    plat::SceneObject* root = app->world().Instantiate(*t, kMapOrigin);
    app->StepFrames(1);
    EXPECT_EQ(plat::Log::Captured(), std::vector<std::string>{}) << name;
    return root;
  }

  // Height of the walkable surface under (x, y), searching down 3 units.
  std::optional<float> SurfaceBelow(float x, float y) {
    for (float d = 0; d <= 3.0f; d += 0.02f) {
      for (plat::Collider* c : plat::Physics::OverlapPoint({x, y - d}))
        if (IsWalkable(c, app->world().settings())) return y - d;
    }
    return std::nullopt;
  }

  bool SolidAt(plat::Vec2 p) {
    for (plat::Collider* c : plat::Physics::OverlapPoint(p))
      if (!c->isTrigger) return true;
    return false;
  }

  // A restart point stands just above the ground: ground 0.75 below it, free space 0.65 below it.
  void ExpectRestartPoint(plat::Vec2 p, const std::string& what) {
    EXPECT_TRUE(SolidAt({p.x, p.y - 0.75f})) << what << " has no ground under it";
    EXPECT_FALSE(SolidAt({p.x, p.y - 0.65f})) << what << " is inside something solid";
    EXPECT_FALSE(SolidAt(p)) << what;
  }

  // What makes a map hard, counted from what was loaded.
  struct Difficulty {
    int hazards = 0;  // standing on the ground or a bridge, spring fields included
    int gaps = 0;     // unbridged, between the start and the finish
    int springs = 0;
    int bridges = 0;
    float length = 0;
  };

  Difficulty Measure(plat::SceneObject* root) {
    std::vector<plat::SceneObject*> all;
    Walk(root, all);
    Difficulty d;
    float start = -1e9f, finish = 1e9f;
    std::vector<std::pair<float, float>> spans;
    for (plat::SceneObject* o : all) {
      if (o->CompareTag("finish")) finish = o->position().x;
      if (o->CompareTag("Spring")) ++d.springs;
      for (plat::Collider* c : o->GetAll<plat::Collider>()) {
        if (!IsWalkable(c, app->world().settings())) continue;
        plat::WorldRect b = c->WorldBounds();
        spans.push_back({b.x, b.x + b.w});
        if (app->world().settings().LayerName(o->layer()) == "caugo") ++d.bridges;
      }
    }
    if (auto s = Coord(data["Esp0"][0]["startPointPos"][1]["realPos"])) start = s->x;
    d.length = finish - start;
    for (plat::SceneObject* o : all) {
      if (!o->CompareTag("dead") || !o->Get<plat::Collider>()) continue;
      plat::WorldRect b = o->Get<plat::Collider>()->WorldBounds();
      auto ground = SurfaceBelow(b.x + b.w / 2, b.y + 0.05f);
      if (ground && std::fabs(*ground - b.y) < 0.1f) ++d.hazards;
    }
    std::sort(spans.begin(), spans.end());
    float reach = spans.empty() ? 0 : spans.front().second;
    for (auto [a, b] : spans) {
      if (a > reach + 0.05f && reach > start && reach < finish) ++d.gaps;
      reach = std::max(reach, b);
    }
    return d;
  }

  std::unique_ptr<plat::App> app;
  plat::JsonValue data;
};

// Difficulty rises map by map within a level and level by level for one map number:
// never fewer hazards, gaps, spring fields or bridges, never a lower hazard density,
// and more of hazards, gaps and spring fields together.
TEST_F(MapsTest, DifficultyRisesWithMapAndLevel) {
  std::map<std::string, Difficulty> table;
  for (int l = 0; l < 3; ++l)
    for (int m = 0; m < 10; ++m) {
      std::string name = std::to_string(l) + std::to_string(m);
      plat::SceneObject* root = Load(name);
      ASSERT_NE(root, nullptr) << name;
      table[name] = Measure(root);
      app->world().Destroy(root);
      app->StepFrames(1);
    }
  EXPECT_GE(table["00"].hazards, 1);
  EXPECT_GE(table["00"].springs, 1);
  for (int l = 0; l < 3; ++l)
    for (int m = 0; m < 10; ++m) {
      std::string name = std::to_string(l) + std::to_string(m);
      const Difficulty& d = table[name];
      for (std::string easier : {m > 0 ? std::to_string(l) + std::to_string(m - 1) : std::string(),
                                 l > 0 ? std::to_string(l - 1) + std::to_string(m) : std::string()}) {
        if (easier.empty()) continue;
        SCOPED_TRACE("map " + name + " against " + easier);
        const Difficulty& e = table[easier];
        EXPECT_GE(d.hazards, e.hazards);
        EXPECT_GE(d.gaps, e.gaps);
        EXPECT_GE(d.springs, e.springs);
        EXPECT_GE(d.bridges, e.bridges);
        EXPECT_GT(d.hazards + d.gaps + d.springs, e.hazards + e.gaps + e.springs);
        EXPECT_GE(d.hazards / d.length, e.hazards / e.length - 1e-4f);
      }
    }
}

TEST_F(MapsTest, LevelDataHasTenCompleteEntriesSharingOneStart) {
  plat::JsonValue esp = data["Esp0"];
  ASSERT_EQ(esp.Count(), 10u);
  auto start0 = Coord(esp[0]["startPointPos"][1]["realPos"]);
  ASSERT_TRUE(start0);
  EXPECT_NEAR(start0->x, -4, kTol);
  EXPECT_NEAR(start0->y, -0.5, kTol);
  for (size_t m = 0; m < 10; ++m) {
    SCOPED_TRACE("entry " + std::to_string(m));
    plat::JsonValue e = esp[m];
    auto carrots = plat::ParseInt32(e["carrot"].Text());
    auto n = plat::ParseInt32(e["checkPoint"].Text());
    ASSERT_TRUE(carrots && n);
    EXPECT_GT(*carrots, 0);
    ASSERT_GT(*n, 0);
    EXPECT_EQ(e["checkPointLocalPos"].Count(), size_t(*n));
    EXPECT_EQ(e["checkPointReallPos"].Count(), size_t(*n));
    for (int i = 0; i < *n; ++i) {
      EXPECT_TRUE(Coord(e["checkPointLocalPos"][i]["pos"])) << i;
      EXPECT_TRUE(Coord(e["checkPointReallPos"][i]["pos"])) << i;
    }
    auto local = Coord(e["startPointPos"][0]["localPos"]);
    auto real = Coord(e["startPointPos"][1]["realPos"]);
    ASSERT_TRUE(local && real && Coord(e["endPointPos"][0]["localPos"]));
    EXPECT_NEAR(local->x, start0->x, kTol);
    EXPECT_NEAR(real->x, start0->x, kTol);
    EXPECT_NEAR(real->y, start0->y, kTol);
  }
}

// Each prop template is complete on its own, as scripts spawn it: tag, collider,
// behaviour and the animation events its behaviour relies on.
TEST_F(MapsTest, PropTemplatesCarryTheirTagsAndAnimationEvents) {
  struct Case {
    std::string name, tag;
    bool trigger;
    std::string state, event;  // an animator state and the operation its clip calls at its end
  };
  const std::vector<Case> cases = {
      {"carrot", "carrot", true, "collect", "Hide"},
      {"cup", "cup", true, "cupdisappear", "DestroyCup"},
      {"Spring", "Spring", true, "Spring", "PushComplete"},
      {"checkPoint", "checkPoint", true, "", ""},
      {"dead", "dead", false, "", ""},
      {"finish", "finish", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Log::ClearCapture();
    plat::ObjectTemplate* t = plat::Resources::LoadTemplate("props/" + c.name);
    ASSERT_NE(t, nullptr);
    plat::SceneObject* o = app->world().Instantiate(*t, {0, 0, 0});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(plat::Log::Captured(), std::vector<std::string>{});
    EXPECT_EQ(o->tag(), c.tag);
    auto* col = o->Get<plat::Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->isTrigger, c.trigger);
    if (c.state.empty()) continue;
    auto* anim = o->Get<plat::Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->controller, nullptr);
    int s = anim->controller->StateIndex(c.state);
    ASSERT_GE(s, 0);
    const plat::AnimationClip* clip = anim->controller->states[s].clip;
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->loop);
    ASSERT_FALSE(clip->events.empty());
    EXPECT_EQ(clip->events.back().op, c.event);
    EXPECT_NEAR(clip->events.back().t, clip->length, kTol) << "the event ends the animation";
  }
  // The carrot stands still until taken: its animator starts switched off and is its own `_anim`.
  plat::SceneObject* carrot = app->world().Instantiate(*plat::Resources::LoadTemplate("props/carrot"), {0, 0, 0});
  ASSERT_NE(carrot->Get<Carrot>(), nullptr);
  EXPECT_EQ(carrot->Get<Carrot>()->_anim, carrot->Get<plat::Animator>());
  EXPECT_FALSE(carrot->Get<plat::Animator>()->enabled());
}

TEST_P(MapsTest, MapAgreesWithLevelData) {
  const std::string name = GetParam();
  const int mapNo = name[1] - '0';
  plat::SceneObject* root = Load(name);
  ASSERT_NE(root, nullptr) << name;
  EXPECT_EQ(root->position(), kMapOrigin);
  plat::JsonValue e = data["Esp0"][mapNo];
  const auto& settings = app->world().settings();

  std::vector<plat::SceneObject*> all;
  Walk(root, all);
  std::map<std::string, std::vector<plat::SceneObject*>> byTag;
  const std::set<std::string> vocabulary = {"dongxuongbegin", "doclenbegin", "hetdoc", "docxuong", "docngang",
                                            "dead", "carrot", "cup", "checkPoint", "finish", "Spring"};
  for (plat::SceneObject* o : all) {
    for (plat::Collider* c : o->GetAll<plat::Collider>())
      EXPECT_TRUE(kKnownColliders.count({o->tag(), settings.LayerName(o->layer()), c->isTrigger}))
          << o->name() << ": tag " << o->tag() << ", layer " << settings.LayerName(o->layer())
          << (c->isTrigger ? ", trigger" : ", solid");
    if (vocabulary.count(o->tag())) {
      EXPECT_NE(o->Get<plat::Collider>(), nullptr) << o->name() << " is tagged " << o->tag() << " but has no collider";
      byTag[o->tag()].push_back(o);
    }
  }

  // Counts.
  EXPECT_EQ(byTag["cup"].size(), 4u);
  EXPECT_EQ(int(byTag["carrot"].size()), plat::ParseInt32(e["carrot"].Text()).value_or(-1));
  ASSERT_EQ(int(byTag["checkPoint"].size()), plat::ParseInt32(e["checkPoint"].Text()).value_or(-1));
  ASSERT_EQ(byTag["finish"].size(), 1u);
  for (auto* o : byTag["carrot"]) EXPECT_NE(o->Get<Carrot>(), nullptr) << o->name();
  for (auto* o : byTag["cup"]) EXPECT_NE(o->Get<Cup>(), nullptr) << o->name();
  for (auto* o : byTag["Spring"]) EXPECT_NE(o->Get<Spring>(), nullptr) << o->name();
  // A slope is three pieces: the tilt trigger, the surface and the end trigger.
  EXPECT_EQ(byTag["dongxuongbegin"].size(), byTag["docxuong"].size());
  EXPECT_EQ(byTag["doclenbegin"].size(), byTag["docngang"].size());
  EXPECT_EQ(byTag["hetdoc"].size(), byTag["docxuong"].size() + byTag["docngang"].size());

  // Slopes are 28 degrees, under a start trigger of their own kind, with an end trigger just past them.
  auto bounds = [](plat::SceneObject* o) { return o->Get<plat::Collider>()->WorldBounds(); };
  for (auto [surfaceTag, beginTag, degrees] : {std::tuple{"docxuong", "dongxuongbegin", -28.0f},
                                               std::tuple{"docngang", "doclenbegin", 28.0f}}) {
    for (plat::SceneObject* o : byTag[surfaceTag]) {
      plat::ColliderOutline ol = o->Get<plat::Collider>()->Outline();
      ASSERT_GE(ol.points.size(), 3u) << o->name();
      // The walking edge joins the highest point at the left end to the highest at the right end.
      std::vector<plat::Vec3> w;
      for (plat::Vec2 p : ol.points) w.push_back(o->TransformPoint({p.x, p.y, 0}));
      auto topAt = [&](bool right) {
        float edge = right ? -1e9f : 1e9f;
        for (auto& p : w) edge = right ? std::max(edge, p.x) : std::min(edge, p.x);
        plat::Vec3 best(0, -1e9f, 0);
        for (auto& p : w)
          if (std::fabs(p.x - edge) < 1e-3f && p.y > best.y) best = p;
        return best;
      };
      plat::Vec3 l = topAt(false), r = topAt(true);
      float angle = std::atan2(r.y - l.y, r.x - l.x) * 180.0f / 3.14159265f;
      EXPECT_NEAR(angle, degrees, 0.5f) << o->name();
      bool covered = std::any_of(byTag[beginTag].begin(), byTag[beginTag].end(), [&](plat::SceneObject* b) {
        plat::WorldRect t = bounds(b);
        return t.x >= l.x - kTol && t.x + t.w <= r.x + kTol && t.w > (r.x - l.x) / 2;
      });
      EXPECT_TRUE(covered) << o->name() << " at x " << l.x << " has no " << beginTag << " trigger over it";
      bool ended = std::any_of(byTag["hetdoc"].begin(), byTag["hetdoc"].end(), [&](plat::SceneObject* e) {
        plat::WorldRect t = bounds(e);
        return t.x >= r.x - kTol && t.x <= r.x + 1.5f;
      });
      EXPECT_TRUE(ended) << o->name() << " at x " << l.x << " has no hetdoc trigger at its end";
    }
  }

  // Start: ground top at -1.23 under x = -4, the character's restart point just above it.
  auto start = Coord(data["Esp0"][0]["startPointPos"][1]["realPos"]);
  ASSERT_TRUE(start);
  ExpectRestartPoint(*start, "the start");
  auto top = SurfaceBelow(start->x, start->y);
  ASSERT_TRUE(top);
  EXPECT_NEAR(*top, -1.23f, 0.03f);

  // Check points in the order the character meets them.
  auto cps = byTag["checkPoint"];
  std::sort(cps.begin(), cps.end(), [](auto* a, auto* b) { return a->position().x < b->position().x; });
  for (size_t i = 0; i < cps.size(); ++i) {
    SCOPED_TRACE("check point " + std::to_string(i + 1));
    auto marker = Coord(e["checkPointLocalPos"][i]["pos"]);
    auto restart = Coord(e["checkPointReallPos"][i]["pos"]);
    ASSERT_TRUE(marker && restart);
    EXPECT_NEAR(cps[i]->position().x, marker->x, kTol);
    EXPECT_NEAR(cps[i]->position().y, marker->y, kTol);
    EXPECT_NEAR(restart->x, marker->x, 1.0f);
    ExpectRestartPoint(*restart, "restart point");
  }

  // Finish: where the progress bar ends, after the last check point, 200..600 units from the start.
  auto end = Coord(e["endPointPos"][0]["localPos"]);
  ASSERT_TRUE(end);
  float fx = byTag["finish"][0]->position().x;
  EXPECT_NEAR(fx, end->x, kTol);
  EXPECT_GT(fx, cps.back()->position().x);
  EXPECT_GE(fx - start->x, 200.0f);
  EXPECT_LE(fx - start->x, 600.0f);

  // Hazards are low enough to jump (a jump rises about 1.8).
  for (auto* o : byTag["dead"]) {
    plat::WorldRect b = o->Get<plat::Collider>()->WorldBounds();
    EXPECT_LE(b.h, 0.75f) << o->name();
  }

  // The way is walkable: between start and finish the ground and bridges leave no gap wider
  // than a jump at run speed covers (3.4; how tight each one is, is the window check's).
  std::vector<std::pair<float, float>> spans;
  for (plat::SceneObject* o : all)
    for (plat::Collider* c : o->GetAll<plat::Collider>())
      if (IsWalkable(c, settings)) {
        plat::WorldRect b = c->WorldBounds();
        spans.push_back({b.x, b.x + b.w});
      }
  std::sort(spans.begin(), spans.end());
  float reach = -1e9f;
  ASSERT_FALSE(spans.empty());
  EXPECT_LT(spans.front().first, start->x - 8) << "ground reaches past the left edge of the first view";
  for (auto [a, b] : spans) {
    if (reach > -1e8f && a > reach && reach < fx) {
      EXPECT_LE(a - reach, 3.25f) << "gap at x " << reach;
    }
    reach = std::max(reach, b);
  }
  EXPECT_GT(reach, fx + 8) << "ground goes on past the finish";

  // After each obstacle there is room to land and take off again: standing hazards and
  // unbridged gaps are at least 3.5 apart (a spring field is cleared by its spring instead).
  std::vector<std::pair<float, float>> obstacles;
  for (auto* o : byTag["dead"]) {
    plat::WorldRect b = bounds(o);
    auto ground = SurfaceBelow(b.x + b.w / 2, b.y + 0.05f);
    bool standing = ground && std::fabs(*ground - b.y) < 0.1f;
    if (standing && b.w < 2) obstacles.push_back({b.x, b.x + b.w});
  }
  float covered = spans.front().second;
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first > covered + 0.05f && covered < fx) obstacles.push_back({covered, spans[i].first});
    covered = std::max(covered, spans[i].second);
  }
  // A spring field is cleared by the spring just before it, even walking: the bounce comes
  // down about 9 units past the pad.
  for (auto* o : byTag["dead"]) {
    plat::WorldRect b = bounds(o);
    auto ground = SurfaceBelow(b.x + b.w / 2, b.y + 0.05f);
    if (!ground || std::fabs(*ground - b.y) >= 0.1f || b.w < 2) continue;
    bool cleared = std::any_of(byTag["Spring"].begin(), byTag["Spring"].end(), [&](plat::SceneObject* s) {
      float x = s->position().x;
      return x < b.x && b.x - x < 2 && b.x + b.w - x <= 8.5f;
    });
    EXPECT_TRUE(cleared) << "hazard field at x " << b.x << " (" << b.w << " wide) is not cleared by a spring";
  }
  std::sort(obstacles.begin(), obstacles.end());
  for (size_t i = 1; i < obstacles.size(); ++i)
    EXPECT_GE(obstacles[i].first - obstacles[i - 1].second, 3.5f) << "obstacles crowd each other at x " << obstacles[i].first;

  // Pickups float on the running line: ground 0.5..1.2 below each one. One cup hangs high on
  // a sprinting bounce instead: 16.2 past a spring, 10.75 above its ground.
  int sprintCups = 0;
  for (const char* tag : {"carrot", "cup"}) {
    for (auto* o : byTag[tag]) {
      plat::Vec3 p = o->position();
      EXPECT_GT(p.x, start->x) << o->name() << " lies behind the start";
      EXPECT_LT(p.x, fx) << o->name() << " lies past the finish, where the run has stopped";
      bool onBounce = std::string(tag) == "cup" &&
                      std::any_of(byTag["Spring"].begin(), byTag["Spring"].end(), [&](plat::SceneObject* sp) {
                        plat::Vec3 q = sp->position();
                        return std::fabs(p.x - q.x - 16.2f) < 0.01f && std::fabs(p.y - q.y - 10.75f) < 0.01f;
                      });
      if (onBounce) {
        ++sprintCups;
        continue;
      }
      auto s = SurfaceBelow(p.x, p.y);
      ASSERT_TRUE(s) << o->name() << " floats over nothing at x " << p.x;
      EXPECT_GE(p.y - *s, 0.5f) << o->name();
      EXPECT_LE(p.y - *s, 1.2f) << o->name();
    }
  }
  EXPECT_EQ(sprintCups, 1) << "cups on a sprinting bounce";
}

std::vector<std::string> MapNames() {
  std::vector<std::string> names;
  for (int l = 0; l < 3; ++l)
    for (int m = 0; m < 10; ++m) names.push_back(std::to_string(l) + std::to_string(m));
  return names;
}

INSTANTIATE_TEST_SUITE_P(AllMaps, MapsTest, ::testing::ValuesIn(MapNames()),
                         [](const auto& info) { return "map" + info.param; });

}  // namespace
