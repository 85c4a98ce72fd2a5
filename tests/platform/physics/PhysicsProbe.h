#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace physicstest {

// Records the contact hooks it receives as "enter:<tag>", "leave:<tag>" and
// "contact:<tag>"; tests hook extra work onto them.
class PhysicsProbe : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<PhysicsProbe>&) {}
  void OnTriggerEnter(plat::Collider* other) override {
    Note("enter:" + other->object()->tag());
    // Last: the hook may remove this very object.
    if (onEnter) onEnter(other);
  }
  void OnTriggerLeave(plat::Collider* other) override { Note("leave:" + other->object()->tag()); }
  void OnContactStart(const plat::Contact& c) override {
    Note("contact:" + c.otherTag);
    contacts.push_back(c);
  }
  std::vector<std::string> calls;
  std::vector<plat::Contact> contacts;
  std::function<void(plat::Collider*)> onEnter;
  // Also written as "<object>:<call>", for objects that do not outlive the test.
  std::vector<std::string>* sink = nullptr;

 private:
  void Note(const std::string& call) {
    calls.push_back(call);
    if (sink) sink->push_back(object()->name() + ":" + call);
  }
};

inline std::unique_ptr<plat::App> MakePhysicsApp(const std::string& scene) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/physics");
  app->LoadScene(scene);
  return app;
}

inline plat::SceneObject* Find(plat::App& app, const std::string& path) { return app.world().FindPath(path); }

inline PhysicsProbe* ProbeOf(plat::App& app, const std::string& path) {
  plat::SceneObject* o = Find(app, path);
  return o ? o->Get<PhysicsProbe>() : nullptr;
}

// A live object with a component set up before its first physics step.
template <class T>
T* Spawn(plat::World& w, const std::string& name, plat::Vec3 pos, int layer = 0, plat::SceneObject* parent = nullptr) {
  plat::SceneObject* o = w.CreateObject(name, parent);
  o->SetLayer(layer);
  if (parent)
    o->SetLocalPosition(pos);
  else
    o->SetPosition(pos);
  return o->Add<T>();
}

}  // namespace physicstest
