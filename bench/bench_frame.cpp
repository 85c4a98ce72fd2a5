/*
 * Times one whole frame, simulation and drawing together, on a track built in code. BuildTrack
 * fills the world with tiles, crates, carrots and a runner through the same component calls for
 * each kind, sharing one sprite count among them. The benchmark then steps the app and draws into
 * an offscreen frame on each pass, so the world carries on from pass to pass and is not rebuilt.
 */
#include <benchmark/benchmark.h>

#include "platform/app/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace {

// Runs right like the character: writes its position every frame.
class BenchRunner : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<BenchRunner>&) {}
  void OnFrame() override {
    plat::Vec3 p = object()->position();
    p.x += 5 * plat::Time::deltaTime();
    // Going back to the start keeps the runner over the track for as many frames as are timed; the
    // tiles reach from -10 to 64.5.
    if (p.x > 60) p.x = -10;
    object()->SetPosition(p);
  }
  int pickups = 0;
  void OnTriggerEnter(plat::Collider*) override { ++pickups; }
};
PLAT_REGISTER(BenchRunner);

// A map-sized frame: 500 solid colliders (450 static tiles and steps, 50
// falling crates), 150 triggers, 300 sprites, a camera following a runner.
void BuildTrack(plat::World& w) {
  plat::Sprite* tile = plat::AssetLibrary::Get().Load<plat::Sprite>("menu/map_button");
  plat::Sprite* carrot = plat::AssetLibrary::Get().Load<plat::Sprite>("menu/rec_carrot_on");
  plat::SceneObject* cam = w.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->SetPosition({0, 0, -10});
  cam->Add<plat::Camera>();
  int sprites = 0;
  auto addSprite = [&](plat::SceneObject* o, plat::Sprite* s) {
    // The budget is spent in creation order: 150 tiles and 50 crates leave 100, which go to the
    // first 100 carrots. Later objects still get their colliders.
    if (sprites >= 300) return;
    o->Add<plat::SpriteRenderer>()->SetSprite(s);
    ++sprites;
  };
  for (int i = 0; i < 450; ++i) {
    plat::SceneObject* o = w.CreateObject("Tile" + std::to_string(i));
    // Three rows of 150 tiles, half a unit apart: tile 310 is column 10 of row 2, at (-5, -3).
    o->SetPosition({-10 + (i % 150) * 0.5f, -4.0f + float(i / 150) * 0.5f, 0});
    o->Add<plat::BoxCollider>()->size = {0.5f, 0.5f};
    if (i % 3 == 0) addSprite(o, tile);
  }
  for (int i = 0; i < 50; ++i) {
    plat::SceneObject* o = w.CreateObject("Crate" + std::to_string(i));
    o->SetPosition({-8 + i * 1.3f, float(3 + i % 5), 0});
    o->Add<plat::RigidBody>();
    o->Add<plat::BoxCollider>()->size = {0.4f, 0.4f};
    addSprite(o, tile);
  }
  for (int i = 0; i < 150; ++i) {
    plat::SceneObject* o = w.CreateObject("Carrot" + std::to_string(i));
    o->SetTag("carrot");
    o->SetPosition({-9 + i * 0.45f, -2, 0});
    auto* c = o->Add<plat::CircleCollider>();
    c->radius = 0.2f;
    // The carrots lie at y = -2, the runner's height, so its circle sweeps through the row.
    c->isTrigger = true;
    addSprite(o, carrot);
  }
  plat::SceneObject* runner = w.CreateObject("Runner");
  runner->SetTag("Player");
  runner->SetPosition({-10, -2, 0});
  runner->Add<plat::RigidBody>()->bodyType = "kinematic";
  runner->Add<plat::CircleCollider>()->radius = 0.45f;
  runner->Add<BenchRunner>();
  while (sprites < 300) {
    plat::SceneObject* o = w.CreateObject("Cloud" + std::to_string(sprites));
    o->SetPosition({-9 + sprites * 0.2f, 3.5f, 5});
    addSprite(o, carrot);
  }
}

void BM_MapFrameSimulatedAndDrawn(benchmark::State& state) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
  o.windowWidth = 1280;
  o.windowHeight = 720;
  o.sizeGiven = true;
  plat::App app(o);
  BuildTrack(app.world());
  plat::OffscreenFrame frame(1280, 720);
  if (!frame.ok()) state.SkipWithError("no offscreen target");
  // Two untimed steps get creation and starts out of the way before the loop.
  app.StepFrames(2);
  for (auto _ : state) {
    app.Step();
    frame.Draw();
  }
}
BENCHMARK(BM_MapFrameSimulatedAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
