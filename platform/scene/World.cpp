/*
 * Owns the scene objects, runs their components' lifecycle hooks and switches scenes. New objects
 * enter through CreateObject, Instantiate or the loader; registering a component gives it a
 * sequence number, activation sends OnCreate and OnEnable, RunStarts sends the queued OnStart
 * calls, and RunFrame calls the started components. Destroy only marks and queues, and
 * FlushDestroyed later runs the final hooks and frees the objects. Removal leaves null holes in
 * the shared lists, so walks by index stay valid, and Compact closes them once no frame pass is
 * running.
 */
#include "platform/scene/World.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneLoader.h"

namespace plat {
namespace {
World* g_current = nullptr;

// Parents come before their children in the output; DestroyNow relies on this when it walks the
// list backwards to free children first.
void CollectSubtree(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (SceneObject* c : o->children()) CollectSubtree(c, out);
}
}  // namespace

int ProjectSettings::LayerIndex(const std::string& name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return int(i);
  return -1;
}

std::string ProjectSettings::LayerName(int index) const {
  return index >= 0 && size_t(index) < layers.size() ? layers[size_t(index)] : std::string();
}

// A world becomes current by itself only when there is none yet; otherwise SetCurrent has to
// choose it.
World::World() {
  settings_.layers = {"Default", "UI"};
  if (!g_current) g_current = this;
}

// Objects go first, so hooks run during teardown can still reach this world through Current() if
// it is the current one.
World::~World() {
  DestroyAllNow();
  if (g_current == this) g_current = nullptr;
}

World* World::Current() { return g_current; }
void World::SetCurrent(World* w) { g_current = w; }

std::unique_ptr<SceneObject> World::NewObject(const std::string& name) {
  auto o = std::make_unique<SceneObject>(this, name);
  o->id_ = nextId_++;
  return o;
}

// The slot records the object's index in objects_, which lets removal find it without a search.
// The tag version changes because the tag index lacks the new object.
SceneObject* World::Keep(std::unique_ptr<SceneObject> o) {
  ++tagsVersion_;
  o->slot_ = objects_.size();
  objects_.push_back(std::move(o));
  return objects_.back().get();
}

SceneObject* World::CreateObject(const std::string& name, SceneObject* parent) {
  SceneObject* o = Keep(NewObject(name));
  // Live from the start: there are no components yet, so components added later get their hooks at
  // once.
  o->live_ = true;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
    ++SceneObject::hierarchyVersion_;
  } else {
    AdoptRoot(o);
  }
  o->RefreshActiveInHierarchy();
  return o;
}

void World::AdoptRoot(SceneObject* o) {
  if (std::find(roots_.begin(), roots_.end(), o) == roots_.end()) roots_.push_back(o);
}

void World::RemoveRoot(SceneObject* o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end()); }

// The counter is shared by all worlds, so an id may lie beyond the end of one world's lists_ or
// name an entry still null there.
size_t World::NewListId() {
  static size_t next = 0;
  return next++;
}

// Scanning components_ in registration order leaves the entries sorted by sequence number, which
// Unlist needs for its binary search. Each list sits behind its own pointer, so a returned
// reference survives growth of lists_.
const World::ComponentList& World::BuildList(size_t id, bool (*matches)(const Component*)) const {
  if (id >= lists_.size()) lists_.resize(id + 1);
  auto l = std::make_unique<ComponentList>();
  l->matches = matches;
  // The one scan: from now on registration keeps the list.
  for (Component* c : components_)
    if (c && matches(c)) l->entries.push_back({c->seq_, c});
  lists_[id] = std::move(l);
  return *lists_[id];
}

void World::RegisterComponent(Component* c) {
  c->slot_ = components_.size();
  // Numbers only rise, so appending keeps every list sorted. Elsewhere a seq_ of 0 is taken to
  // mean not registered.
  c->seq_ = nextSeq_++;
  components_.push_back(c);
  for (auto& l : lists_)
    if (l && l->matches(c)) l->entries.push_back({c->seq_, c});
  if (c->info_ && c->info_->hasFrame) frameList_.push_back({c->seq_, c});
}

// Blanks the entry instead of erasing it, so a walk by index neither skips nor repeats a
// neighbour. With entries 3, 5, 9, removing 5 leaves a null in the middle and 9 in its place.
void World::Unlist(std::vector<ListEntry>& entries, const Component* c, bool& holes) {
  // Entries are in creation order, so the component is found by its number.
  auto it = std::lower_bound(entries.begin(), entries.end(), c->seq_,
                             [](const ListEntry& e, uint64_t seq) { return e.seq < seq; });
  if (it != entries.end() && it->seq == c->seq_ && it->c == c) {
    it->c = nullptr;
    holes = true;
  }
}

void World::EnableComponent(Component* c) {
  if (c->enabledState_ || !c->enabled_ || c->destroying_) return;
  // Set before the hook, so a nested enable from inside OnEnable returns early instead of calling
  // it twice.
  c->enabledState_ = true;
  // OnStart is queued only until it has run once. Keying by sequence number gives creation order
  // and keeps a component enabled twice from being queued twice.
  if (!c->started_ && c->seq_) startQueue_.emplace(c->seq_, c);
  c->OnEnable();
}

void World::DisableComponent(Component* c) {
  if (!c->enabledState_) return;
  c->enabledState_ = false;
  c->OnDisable();
}

// Brings a component in line with its enabled flag, but only on a live, active object. OnCreate
// comes first and once, even for a component that is disabled.
void World::ComponentStateChanged(Component* c) {
  SceneObject* o = c->owner_;
  if (!o->live_ || o->destroying_ || !o->activeInHierarchy()) return;
  if (!c->created_) {
    c->created_ = true;
    c->OnCreate();
  }
  // OnCreate may have switched the object off, in which case enabling now would be wrong.
  if (!o->activeInHierarchy()) return;
  if (c->enabled_)
    EnableComponent(c);
  else
    DisableComponent(c);
}

// Each component gets OnCreate and OnEnable before the next one is touched, and children follow
// after all components. Only the object's own flag is tested on entry, so the caller must know
// that its parents are active.
void World::Activate(SceneObject* o) {
  if (!o->activeSelf_ || o->destroying_ || !o->live_) return;
  // Index loops: a hook may add components or children.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->destroying_) continue;
    if (!c->created_) {
      c->created_ = true;
      c->OnCreate();
    }
    // Checked after each hook: one that hides or destroys the object ends the walk, leaving later
    // components and children without calls.
    if (!o->activeInHierarchy() || o->destroying_) return;
    EnableComponent(c);
    if (!o->activeInHierarchy() || o->destroying_) return;
  }
  for (size_t i = 0; i < o->children_.size(); ++i) Activate(o->children_[i]);
}

void World::Deactivate(SceneObject* o) {
  if (!o->activeSelf_ || !o->live_) return;
  for (size_t i = 0; i < o->components_.size(); ++i) DisableComponent(o->components_[i].get());
  for (size_t i = 0; i < o->children_.size(); ++i) Deactivate(o->children_[i]);
}

void World::MarkDestroying(SceneObject* o) {
  o->destroying_ = true;
  ++SceneObject::hierarchyVersion_;
  for (auto& c : o->components_) c->destroying_ = true;
  for (SceneObject* ch : o->children_) MarkDestroying(ch);
}

// A repeated request does nothing, nor does one for a child of an object already marked, since
// that child goes with its parent.
void World::Destroy(SceneObject* o) {
  if (!o || o->destroying_) return;
  // Hooks see the object as it was when OnDisable/OnDestroy run at the end of
  // the frame; until then it gets no calls.
  MarkDestroying(o);
  pendingDestroy_.push_back(o);
}

void World::DestroyNow(SceneObject* o) {
  // Marks again because children or components may have been added since the object was queued.
  MarkDestroying(o);
  std::vector<SceneObject*> sub;
  CollectSubtree(o, sub);
  // Hooks run in separate passes over the whole subtree, OnDisable before any OnDestroy, while
  // every object in it still exists and is attached. Freeing starts only after the listeners have
  // been told.
  for (SceneObject* s : sub) {
    for (auto& c : s->components_) {
      if (c->enabledState_) {
        c->enabledState_ = false;
        c->OnDisable();
      }
    }
  }
  for (SceneObject* s : sub)
    for (auto& c : s->components_) {
      // A component that never became active got no OnCreate, so it gets no OnDestroy either. Its
      // scheduler entries are dropped regardless.
      if (c->created_) c->OnDestroy();
      Scheduler::Get().Forget(c.get());
    }
  for (SceneObject* s : sub)
    for (auto& fn : onObjectDestroyed) fn(s);
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    ++SceneObject::hierarchyVersion_;
    o->parent_ = nullptr;
  } else {
    RemoveRoot(o);
  }
  for (auto it = sub.rbegin(); it != sub.rend(); ++it) {
    SceneObject* s = *it;
    for (auto& c : s->components_) {
      // The slot is emptied rather than erased, so the slot numbers of other components stay right
      // until Compact.
      if (c->slot_ < components_.size() && components_[c->slot_] == c.get()) components_[c->slot_] = nullptr;
      // Unregistered components have no entries in the start queue or the lists.
      if (!c->seq_) continue;
      startQueue_.erase(c->seq_);
      for (auto& l : lists_)
        if (l && l->matches(c.get())) Unlist(l->entries, c.get(), l->holes);
      if (c->info_ && c->info_->hasFrame) Unlist(frameList_, c.get(), frameHoles_);
    }
    if (s->movedQueued_) std::erase(moved_, s);
    ++tagsVersion_;
    size_t slot = s->slot_;
    if (slot < objects_.size() && objects_[slot].get() == s) objects_[slot].reset();
  }
  compactNeeded_ = true;
}

// Swapping hands over the list without copying, and whatever the caller's vector held is thrown
// away. Clearing the flags lets the objects be queued again on their next move.
void World::TakeMoved(std::vector<SceneObject*>& out) {
  out.swap(moved_);
  moved_.clear();
  for (SceneObject* o : out) o->movedQueued_ = false;
}

// Drops the given objects without sending OnDisable or OnDestroy from here. The flush at the end
// also carries out destructions that were already waiting.
void World::Discard(const std::vector<SceneObject*>& objects) {
  for (SceneObject* o : objects) {
    if (o->movedQueued_) std::erase(moved_, o);
    ++tagsVersion_;
    RemoveRoot(o);
    if (o->slot_ < objects_.size() && objects_[o->slot_].get() == o) objects_[o->slot_].reset();
  }
  compactNeeded_ = true;
  FlushDestroyed();
}

void World::FlushDestroyed() {
  // Hooks may destroy further objects, so batches are taken until none is left. Moving the batch
  // out keeps those additions from disturbing the loop over it.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (SceneObject* o : batch) {
      // Skip objects already removed as part of a destroyed parent.
      bool alive = o->slot_ < objects_.size() && objects_[o->slot_].get() == o;
      if (alive) DestroyNow(o);
    }
  }
  // A failed load inside a frame step flushes too: lists being walked keep
  // their places and are compacted at the next flush.
  if (!compactNeeded_ || iterating_) return;
  compactNeeded_ = false;
  Compact();
}

// Keeps the order and renumbers the slots: with slot 1 empty, the object in slot 2 moves to 1. The
// sorted lists need no renumbering because their entries are found by sequence number.
void World::Compact() {
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& p) { return !p; });
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  std::erase(components_, nullptr);
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
  auto dropHoles = [](std::vector<ListEntry>& entries, bool& holes) {
    if (!holes) return;
    std::erase_if(entries, [](const ListEntry& e) { return !e.c; });
    holes = false;
  };
  for (auto& l : lists_)
    if (l) dropHoles(l->entries, l->holes);
  dropHoles(frameList_, frameHoles_);
}

// Unlike a scene change, this also destroys roots marked to be kept across loads.
void World::DestroyAllNow() {
  auto roots = roots_;
  for (SceneObject* r : roots) Destroy(r);
  FlushDestroyed();
  pendingDestroy_.clear();
}

SceneObject* World::Instantiate(const SceneObject& original, SceneObject* parent) {
  // Clone the subtree without hooks, then copy fields with references remapped.
  std::vector<std::pair<const SceneObject*, SceneObject*>> objMap;
  std::vector<std::pair<const Component*, Component*>> compMap;
  std::function<SceneObject*(const SceneObject&, SceneObject*)> clone = [&](const SceneObject& src, SceneObject* p) {
    SceneObject* o = Keep(NewObject(src.name_));
    o->tag_ = src.tag_;
    TagsChanged();
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->localPos_ = src.localPos_;
    o->localEuler_ = src.localEuler_;
    o->localScale_ = src.localScale_;
    o->parent_ = p;
    if (p) p->children_.push_back(o);
    objMap.push_back({&src, o});
    for (auto& c : src.components_) {
      auto nc = c->info_->create();
      nc->owner_ = o;
      nc->info_ = c->info_;
      nc->classId_ = c->classId_;
      nc->enabled_ = c->enabled_;
      compMap.push_back({c.get(), nc.get()});
      o->components_.push_back(std::move(nc));
    }
    for (SceneObject* ch : src.children_) clone(*ch, o);
    return o;
  };
  // Cloned without a parent and attached only later. If the parent were the original itself, the
  // clone would join the very children being walked and be cloned in turn.
  SceneObject* root = clone(original, nullptr);
  CopyContext ctx;
  // References within the copied subtree lead to the matching clone, while those to objects
  // outside it still name the same object.
  ctx.mapObject = [&](SceneObject* s) -> SceneObject* {
    for (auto& [a, b] : objMap)
      if (a == s) return b;
    return s;
  };
  ctx.mapComponent = [&](Component* s) -> Component* {
    for (auto& [a, b] : compMap)
      if (a == s) return b;
    return s;
  };
  for (auto& [src, dst] : compMap) {
    // Static fields belong to the class, so there is nothing to copy per component. Copying waits
    // until the whole subtree exists, since a field may refer to a clone made later.
    for (auto& f : src->info_->fields)
      if (!f.isStatic && f.copy) f.copy(dst, src, ctx);
    dst->OnCopied(*src);
  }
  ++SceneObject::hierarchyVersion_;
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  } else {
    // Without a parent the clone takes the original's world placement. An original at local x = 1
    // under an unrotated, unscaled parent at x = 5 gives a root at x = 6; with a parent given, the
    // clone keeps local x = 1.
    root->localPos_ = original.position();
    root->localEuler_ = original.euler();
    root->localScale_ = original.worldScale();
    AdoptRoot(root);
  }
  root->RefreshActiveInHierarchy();
  // Activate ignores objects that are not live, and EnableComponent queues OnStart only for a
  // registered component, so both steps must come before activation.
  for (auto& [src, dst] : objMap) dst->live_ = true;
  for (auto& [src, dst] : compMap) RegisterComponent(dst);
  if (root->activeInHierarchy()) Activate(root);
  return root;
}

SceneObject* World::Instantiate(const ObjectTemplate& tpl, Vec3 position, SceneObject* parent) {
  std::string error;
  std::vector<SceneObject*> roots;
  if (!SceneLoader::Build(*this, tpl.document, tpl.file, error, parent, &roots, &position)) {
    Log::Write(error);
    return nullptr;
  }
  // A template may hold several roots; all are built, but only the first is returned.
  return roots.empty() ? nullptr : roots.front();
}

// The index is rebuilt only when the tag version has changed. It does not track active or
// destroyed state, so those are tested on each lookup and the first usable object in list order
// wins.
SceneObject* World::FindWithTag(const std::string& tag) const {
  if (tagIndexVersion_ != tagsVersion_) {
    tagIndex_.clear();
    for (auto& o : objects_)
      if (o) tagIndex_[o->tag_].push_back(o.get());
    tagIndexVersion_ = tagsVersion_;
  }
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (!o->destroying_ && o->live_ && o->activeInHierarchy()) return o;
  return nullptr;
}

// Roots may share a name: for "/Canvas/Menu/Play", a Canvas lacking Menu/Play is passed over and
// the next one tried. Roots being destroyed are ignored.
SceneObject* World::FindPath(const std::string& path) const {
  std::string p = path;
  if (!p.empty() && p[0] == '/') p.erase(0, 1);
  size_t slash = p.find('/');
  std::string head = p.substr(0, slash);
  for (SceneObject* r : roots_) {
    if (r->destroying_ || r->name_ != head) continue;
    if (slash == std::string::npos) return r;
    if (SceneObject* f = r->FindChild(p.substr(slash + 1))) return f;
  }
  return nullptr;
}

// Matches exactly this class; a component of a derived class is not found.
Component* World::FindFirst(const ClassInfo& cls) const {
  for (Component* c : components_)
    if (c && c->info_ == &cls && c->isActiveAndEnabled()) return c;
  return nullptr;
}

void World::RunStarts() {
  // In creation order. A component enabled by an OnStart starts in this pass
  // when it comes after the one running, else in the next frame's pass.
  uint64_t next = 0;
  // The position is looked up again by number after each hook, because OnStart may change the
  // queue. If number 3 enables 5, 5 starts in this pass; if it enables 2, 2 waits for the next.
  for (auto it = startQueue_.lower_bound(next); it != startQueue_.end(); it = startQueue_.lower_bound(next)) {
    Component* c = it->second;
    next = it->first + 1;
    startQueue_.erase(it);
    // One switched off again waits: enabling queues it anew.
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->OnStart();
  }
}

void World::RunFrame() {
  // Components created during the pass have not started: the size is taken once.
  ++iterating_;
  const size_t n = frameList_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameList_[i].c;
    if (c && c->started_ && c->isActiveAndEnabled()) c->OnFrame();
  }
  --iterating_;
}

void World::RequestLoad(const std::string& sceneName) { pendingLoad_ = sceneName; }

// An index out of range is logged and leaves an earlier pending request in place. Otherwise the
// latest request replaces it.
void World::RequestLoad(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= settings_.scenes.size()) {
    Log::Write("No scene with build index " + std::to_string(buildIndex));
    return;
  }
  pendingLoad_ = settings_.scenes[size_t(buildIndex)];
}

bool World::PerformPendingLoad() {
  if (!pendingLoad_) return false;
  std::string name = *pendingLoad_;
  // Cleared before loading, so a request made by a hook during the load is kept for the next call.
  pendingLoad_.reset();
  return LoadSceneNow(name);
}

bool World::LoadSceneNow(const std::string& sceneName) {
  // The file is looked up before anything is unloaded, so an unknown name leaves the present scene
  // untouched.
  std::string path = AssetLibrary::Get().FindFile("scenes/" + sceneName, {".json"});
  if (path.empty()) {
    Log::Write("No scene named " + sceneName);
    return false;
  }
  // Unload everything but the survivors.
  auto roots = roots_;
  for (SceneObject* r : roots)
    if (!r->keep_) Destroy(r);
  FlushDestroyed();
  for (auto& fn : onSceneUnloaded) fn();

  sceneName_ = sceneName;
  // Stays -1 for a scene that is not in the settings list.
  sceneIndex_ = -1;
  for (size_t i = 0; i < settings_.scenes.size(); ++i)
    if (settings_.scenes[i] == sceneName) sceneIndex_ = int(i);

  std::string error;
  // On failure the old scene is already gone and the new name is set. The loaded listeners are
  // still called, and the false result is the caller's sign of the failure.
  bool ok = SceneLoader::LoadFile(*this, path, error);
  if (!ok) Log::Write(error);
  for (auto& fn : onSceneLoaded) fn();
  return ok;
}

// ---- shorthands ----

SceneObject* FindWithTag(const std::string& tag) { return World::Current() ? World::Current()->FindWithTag(tag) : nullptr; }
void Destroy(SceneObject* o) {
  if (o && o->world()) o->world()->Destroy(o);
}
// Copies into the original's own world, whereas the template form below uses the current world.
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent) {
  return original.world() ? original.world()->Instantiate(original, parent) : nullptr;
}
SceneObject* Instantiate(const ObjectTemplate& tpl, Vec3 position, SceneObject* parent) {
  return World::Current() ? World::Current()->Instantiate(tpl, position, parent) : nullptr;
}

void Scenes::Load(const std::string& name) {
  if (World::Current()) World::Current()->RequestLoad(name);
}
void Scenes::Prefetch(const std::string& name) { AssetPacks::Want(AssetPacks::Awaited("scenes/" + name + ".json")); }
void Scenes::Load(int buildIndex) {
  if (World::Current()) World::Current()->RequestLoad(buildIndex);
}
// Returns -1 both when there is no current world and when the active scene is not in the settings
// list.
int Scenes::ActiveIndex() { return World::Current() ? World::Current()->activeSceneIndex() : -1; }
std::string Scenes::ActiveName() { return World::Current() ? World::Current()->activeSceneName() : std::string(); }

// Gives nullopt when the asset can't be loaded, which keeps that case apart from an empty text.
std::optional<std::string> Resources::LoadText(const std::string& name) {
  TextAsset* t = AssetLibrary::Get().Load<TextAsset>(name);
  if (!t) return std::nullopt;
  return t->text;
}

ObjectTemplate* Resources::LoadTemplate(const std::string& name) { return AssetLibrary::Get().Load<ObjectTemplate>(name); }

}  // namespace plat
