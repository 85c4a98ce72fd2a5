#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/SceneObject.h"

namespace plat {

class ObjectTemplate;

// The build's scene list and named layers, read from assets/project.json.
struct ProjectSettings {
  std::vector<std::string> scenes;  // build order: index 0 opens first
  std::vector<std::string> layers;  // layer index = position
  int designWidth = 1920;
  int designHeight = 1080;
  int LayerIndex(const std::string& name) const;  // -1 when unknown
  std::string LayerName(int index) const;
};

// Every loaded object, the scene they came from, and the frame's lifecycle
// passes. One World per running application.
class World {
 public:
  World();
  ~World();
  static World* Current();
  static void SetCurrent(World* w);

  ProjectSettings& settings() { return settings_; }

  // Creates an empty live object (a root unless a parent is given).
  SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
  // Deferred: the object and its children get no further calls, and are
  // removed (OnDisable, OnDestroy) at the end of the frame.
  void Destroy(SceneObject* o);
  // Copies an object with its children, components and field values;
  // references inside the copied subtree point to the copies.
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  // Creates the objects of a template at a world position; nullptr on error.
  SceneObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, SceneObject* parent = nullptr);

  // The first active object with the tag, in creation order.
  SceneObject* FindWithTag(const std::string& tag) const;
  // The object at a path of names from a root ("Canvas/Menu/Play").
  SceneObject* FindPath(const std::string& path) const;
  // The first active and enabled component of the class, in creation order.
  Component* FindFirst(const ClassInfo& cls) const;
  template <class T> T* FindFirst() const {
    for (Component* c : components_)
      if (c && c->isActiveAndEnabled())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // Every live component of a type (for engine systems).
  template <class T> void ForEach(const std::function<void(T&)>& fn) const {
    for (Component* c : components_)
      if (c && !c->destroying_)
        if (auto* t = dynamic_cast<T*>(c)) fn(*t);
  }
  const std::vector<SceneObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }

  // Scenes. A load requested during a frame happens at the end of that frame.
  void RequestLoad(const std::string& sceneName);
  void RequestLoad(int buildIndex);
  bool loadPending() const { return pendingLoad_.has_value(); }
  std::string pendingLoadName() const { return pendingLoad_.value_or(std::string()); }
  // Unloads the current scene (keeping survivors) and loads another now.
  // Returns false, logging why, when the scene file cannot be loaded.
  bool LoadSceneNow(const std::string& sceneName);
  const std::string& activeSceneName() const { return sceneName_; }
  int activeSceneIndex() const { return sceneIndex_; }

  // Frame passes, called by the application in this order.
  void RunStarts();
  void RunFrame();
  void FlushDestroyed();
  bool PerformPendingLoad();  // true when a scene was loaded
  void DestroyAllNow();

  // Lifecycle plumbing used by SceneObject and the loader.
  void AdoptRoot(SceneObject* o);
  void RemoveRoot(SceneObject* o);
  void RegisterComponent(Component* c);
  void Activate(SceneObject* o);      // OnCreate/OnEnable for what is now active
  void Deactivate(SceneObject* o);    // OnDisable for what stops being active
  std::unique_ptr<SceneObject> NewObject(const std::string& name);
  SceneObject* Keep(std::unique_ptr<SceneObject> o);
  void ComponentStateChanged(Component* c);
  // Drops objects that never went live (a load that failed half way).
  void Discard(const std::vector<SceneObject*>& objects);

  // Called after a scene was unloaded and after one was loaded.
  std::vector<std::function<void()>> onSceneUnloaded;
  std::vector<std::function<void()>> onSceneLoaded;
  // Called for each object just before it is removed.
  std::vector<std::function<void(SceneObject*)>> onObjectDestroyed;

 private:
  void DestroyNow(SceneObject* o);
  void MarkDestroying(SceneObject* o);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);

  ProjectSettings settings_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<Component*> components_;  // creation order; null once removed
  std::vector<SceneObject*> pendingDestroy_;
  std::optional<std::string> pendingLoad_;
  std::string sceneName_;
  int sceneIndex_ = -1;
  uint64_t nextId_ = 1;
  bool compactNeeded_ = false;
};

// Shorthands for game code: they act on the running application's world.
SceneObject* FindWithTag(const std::string& tag);
template <class T> T* FindFirst() { return World::Current() ? World::Current()->FindFirst<T>() : nullptr; }
void Destroy(SceneObject* o);
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, SceneObject* parent = nullptr);

class Scenes {
 public:
  static void Load(const std::string& name);
  static void Load(int buildIndex);
  static int ActiveIndex();
  static std::string ActiveName();
};

class Resources {
 public:
  // assets/resources/<name>.json or .txt; nullopt (and one log line) when missing.
  static std::optional<std::string> LoadText(const std::string& name);
  // assets/resources/<name>.object.json; nullptr (and one log line) when missing or invalid.
  static ObjectTemplate* LoadTemplate(const std::string& name);
};

}  // namespace plat
