#pragma once
#include <functional>
#include <map>
#include <unordered_map>
#include <type_traits>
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

  // The first active object with the tag, in creation order. Looked up in an
  // index of tags, made again only after objects were added, removed or re-tagged.
  SceneObject* FindWithTag(const std::string& tag) const;
  void TagsChanged() { ++tagsVersion_; }
  // The object at a path of names from a root ("Canvas/Menu/Play").
  SceneObject* FindPath(const std::string& path) const;
  // The first active and enabled component of the class, in creation order.
  Component* FindFirst(const ClassInfo& cls) const;
  template <class T> T* FindFirst() const {
    const ComponentList& l = ListOf<T>();
    for (const ListEntry& e : l.entries)
      if (e.c && e.c->isActiveAndEnabled()) return static_cast<T*>(e.c);
    return nullptr;
  }
  // Every live component of a type (for engine systems), in creation order.
  // fn may create components (visited when they come before the end) and
  // destroy objects (skipped from then on).
  template <class T, class Fn> void ForEach(Fn&& fn) const {
    const ComponentList& l = ListOf<T>();
    ++iterating_;
    for (size_t i = 0; i < l.entries.size(); ++i) {
      Component* c = l.entries[i].c;
      if (c && !c->destroying_) fn(*static_cast<T*>(c));
    }
    --iterating_;
  }
  // How many live components of a type (tests, benchmarks).
  template <class T> size_t CountOf() const {
    size_t n = 0;
    for (const ListEntry& e : ListOf<T>().entries) n += e.c && !e.c->destroying_;
    return n;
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
  // Objects whose placement or layer changed since the last call, each once
  // (the physics re-syncs the colliders under them and no others).
  void NoteMoved(SceneObject* o) {
    if (o->movedQueued_) return;
    o->movedQueued_ = true;
    moved_.push_back(o);
  }
  void TakeMoved(std::vector<SceneObject*>& out);
  // Drops objects that never went live (a load that failed half way).
  void Discard(const std::vector<SceneObject*>& objects);

  // Called after a scene was unloaded and after one was loaded.
  std::vector<std::function<void()>> onSceneUnloaded;
  std::vector<std::function<void()>> onSceneLoaded;
  // Called for each object just before it is removed.
  std::vector<std::function<void(SceneObject*)>> onObjectDestroyed;

 private:
  // A list of the components of one queried type (and its subclasses), kept as
  // components are registered and removed, in creation order. Removed entries
  // are nulled (so a running loop keeps its place) and compacted later.
  struct ListEntry {
    uint64_t seq;
    Component* c;
  };
  struct ComponentList {
    bool (*matches)(const Component*) = nullptr;
    std::vector<ListEntry> entries;
    bool holes = false;
  };
  static size_t NewListId();
  template <class T> static size_t ListIdOf() {
    static const size_t id = NewListId();
    return id;
  }
  template <class T> const ComponentList& ListOf() const {
    const size_t id = ListIdOf<T>();
    if (id < lists_.size() && lists_[id]) return *lists_[id];
    return MakeList(id, static_cast<T*>(nullptr));
  }
  template <class T> const ComponentList& MakeList(size_t id, T*) const {
    return BuildList(id, [](const Component* c) {
      if constexpr (std::is_base_of_v<Component, T>)
        return IsA<T>(c);
      else
        return dynamic_cast<const T*>(c) != nullptr;
    });
  }
  const ComponentList& BuildList(size_t id, bool (*matches)(const Component*)) const;
  static void Unlist(std::vector<ListEntry>& entries, const Component* c, bool& holes);
  void Compact();

  void DestroyNow(SceneObject* o);
  void MarkDestroying(SceneObject* o);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);

  ProjectSettings settings_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<Component*> components_;  // creation order; null once removed
  // Built on a type's first query, then kept up to date (mutable: queries are const).
  mutable std::vector<std::unique_ptr<ComponentList>> lists_;
  mutable int iterating_ = 0;          // compaction waits while a list is walked
  std::vector<ListEntry> frameList_;   // components whose class has a frame step
  bool frameHoles_ = false;
  std::map<uint64_t, Component*> startQueue_;  // enabled, not yet started; by creation order
  uint64_t nextSeq_ = 1;
  std::vector<SceneObject*> pendingDestroy_;
  std::vector<SceneObject*> moved_;
  uint64_t tagsVersion_ = 0;
  mutable uint64_t tagIndexVersion_ = ~uint64_t(0);
  mutable std::unordered_map<std::string, std::vector<SceneObject*>> tagIndex_;  // creation order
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
  // The player is heading for this scene: a page fetches its files first.
  static void Prefetch(const std::string& name);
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
