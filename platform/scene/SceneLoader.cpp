/*
 * Turns a JSON document into objects of a World in three passes. BuildObject creates the whole
 * tree with components that still hold their default fields, BindAll then fills those fields, and
 * GoLive finally makes the objects live and activates them. Binding waits until every object
 * exists, so a reference may point to one that comes later in the document. An error in the first
 * two passes stops the work, and Abandon removes what was created before anything was activated.
 */
#include "platform/scene/SceneLoader.h"

#include "platform/core/Log.h"
#include "platform/scene/Registry.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

// The constant exists to run the registration during static initialization. The loaded asset keeps
// the parsed document, not objects.
const bool kTemplateLoader = AssetLibrary::RegisterLoader<ObjectTemplate>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      auto f = lib.ReadJson("resources/" + name, ".object.json", error);
      if (!f) return nullptr;
      auto t = std::make_unique<ObjectTemplate>();
      t->file = f->path;
      t->document = f->document;
      return t;
    });

// A component waiting for BindAll, with its JSON description. The pointer does not own; the
// component belongs to its object.
struct PendingBind {
  Component* component;
  JsonValue desc;
};

}  // namespace

// Serves a single Build call. created_ lists every new object, parents before their children,
// while roots_ lists only the document's top entries, even when those hang under an existing
// parent.
class SceneLoader::Builder {
 public:
  Builder(World& w, const std::string& file) : world_(w), file_(file) {}

  bool BuildObject(const JsonValue& d, SceneObject* parent, bool top, std::string& error) {
    // Paths are only worked out for a message.
    auto where = [parent] { return (parent ? parent->Path() + "/" : std::string()) + "?"; };
    if (!d.IsObject()) return Fail(error, where(), "", "an object must be a JSON object");
    auto name = d["name"].AsString();
    if (!name) return Fail(error, where(), "name", "every object needs a name");
    auto owned = world_.NewObject(*name);
    // The world takes ownership before anything else can fail, so the builder's lists need only
    // plain pointers.
    SceneObject* o = world_.Keep(std::move(owned));
    created_.push_back(o);
    // Linked right away so that Path gives the full path in later error messages.
    if (parent) {
      o->parent_ = parent;
      parent->children_.push_back(o);
    }
    SceneObject::HierarchyChanged();
    if (top) roots_.push_back(o);
    const size_t members = d.Count();
    for (size_t m = 0; m < members; ++m) {
      const std::string& key = d.KeyAt(m);
      if (key == "name" || key == "components" || key == "children") continue;
      JsonValue v = d.ValueAt(m);
      if (key == "tag") {
        auto s = v.AsString();
        if (!s) return Fail(error, o->Path(), key, "expected a text");
        o->tag_ = *s;
        world_.TagsChanged();
      } else if (key == "layer") {
        auto s = v.AsString();
        // A value that is not text takes the same error route as an unknown name.
        int idx = s ? world_.settings().LayerIndex(*s) : -1;
        if (idx < 0) return Fail(error, o->Path(), key, "unknown layer '" + v.Text() + "'");
        o->layer_ = idx;
      } else if (key == "active") {
        auto b = v.AsBool();
        if (!b) return Fail(error, o->Path(), key, "expected true or false");
        // Only the stored flag changes here; activation waits for GoLive.
        o->activeSelf_ = *b;
      } else if (key == "keep") {
        auto b = v.AsBool();
        if (!b) return Fail(error, o->Path(), key, "expected true or false");
        o->keep_ = *b;
      } else if (key == "position" || key == "rotation" || key == "scale") {
        Vec3 vec;
        BindContext tmp;
        // Two numbers are enough, and z then becomes 0, for scale as well.
        if (!FieldTraits<Vec3>::Bind(vec, v, tmp)) return Fail(error, o->Path(), key, tmp.error);
        if (key == "position") o->localPos_ = vec;
        if (key == "rotation") o->localEuler_ = vec;
        if (key == "scale") o->localScale_ = vec;
      } else {
        // Unknown keys are errors, so a misspelt property cannot pass unnoticed.
        return Fail(error, o->Path(), key, "objects have no such property");
      }
    }
    JsonValue comps = d["components"];
    // A missing member is allowed and means no components; only one that is present with another
    // type is refused.
    if (comps.valid() && !comps.IsArray()) return Fail(error, o->Path(), "components", "expected an array");
    for (size_t i = 0; i < comps.Count(); ++i) {
      JsonValue cd = comps[i];
      auto type = cd["type"].AsString();
      if (!type) return Fail(error, o->Path(), "components[" + std::to_string(i) + "]", "a component needs a type");
      const ClassInfo* info = Registry::Get().Find(*type);
      if (!info) return Fail(error, o->Path(), "components[" + std::to_string(i) + "]", "unknown component type '" + *type + "'");
      auto c = info->create();
      // Owner and class record are set by hand because BindAll finds the component's object and
      // fields through them.
      c->owner_ = o;
      c->info_ = info;
      c->classId_ = info->id;
      if (cd.Has("enabled")) {
        auto b = cd["enabled"].AsBool();
        if (!b) return Fail(error, o->Path(), *type + ".enabled", "expected true or false");
        c->enabled_ = *b;
      }
      // The raw pointer is taken before the next line moves the owner; the move does not change
      // the component's address.
      pending_.push_back({c.get(), cd});
      o->components_.push_back(std::move(c));
    }
    JsonValue kids = d["children"];
    if (kids.valid() && !kids.IsArray()) return Fail(error, o->Path(), "children", "expected an array");
    for (size_t i = 0; i < kids.Count(); ++i)
      if (!BuildObject(kids[i], o, false, error)) return false;
    return true;
  }

  bool BindAll(std::string& error) {
    // One context for every component: only the object it binds for changes.
    SceneObject* self = nullptr;
    BindContext ctx;
    ctx.file = file_;
    // Captures self by reference, so assigning self in the loop redirects relative lookups without
    // building a new function.
    ctx.resolve = [&](const std::string& ref) { return Resolve(ref, self); };
    for (auto& p : pending_) {
      self = p.component->owner_;
      ctx.object = self;
      const size_t n = p.desc.Count();
      for (size_t i = 0; i < n; ++i) {
        const std::string& key = p.desc.KeyAt(i);
        // Already handled by BuildObject, so a class field with either name could not be set from
        // scene data.
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* f = p.component->info_->FindField(key);
        if (!f)
          return Fail(error, self->Path(), key, "class " + p.component->info_->name + " has no field named '" + key + "'");
        ctx.error.clear();
        if (!f->bind(p.component, p.desc.ValueAt(i), ctx)) return Fail(error, self->Path(), key, ctx.error);
      }
      // Checked after all keys are bound, which catches both a reference left out and one set to
      // null.
      for (const FieldInfo& f : p.component->info_->fields)
        if (f.required && !f.refObject(p.component))
          return Fail(error, self->Path(), f.name, "class " + p.component->info_->name + " needs it bound");
    }
    return true;
  }

  // Empty or "." means the object itself, and a leading slash searches the whole world. Anything
  // else starts at this document's roots, not at the object: "Hud/Score/Label" looks for a root
  // "Hud" and then its descendant "Score/Label". If several roots share the name, the next is
  // tried when the rest is not found.
  SceneObject* Resolve(const std::string& ref, SceneObject* self) {
    if (ref == "." || ref.empty()) return self;
    if (ref[0] == '/') return world_.FindPath(ref);
    size_t slash = ref.find('/');
    std::string head = ref.substr(0, slash);
    for (SceneObject* r : roots_) {
      if (r->name_ != head) continue;
      if (slash == std::string::npos) return r;
      if (SceneObject* f = r->FindChild(ref.substr(slash + 1))) return f;
    }
    return nullptr;
  }

  void Abandon() {
    // Nothing was made live: remove the half-built objects without hooks.
    for (SceneObject* o : created_) o->destroying_ = true;
    SceneObject::HierarchyChanged();
    for (SceneObject* r : roots_) {
      // Only roots under an existing parent need unlinking, since that parent survives and would
      // keep a dangling child. The parents of inner objects are discarded with them.
      if (r->parent_) {
        auto& sib = r->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), r), sib.end());
      }
    }
    world_.Discard(created_);
  }

  // The order matters: every object is live, its active state worked out, its root placed and its
  // components registered before the first Activate, so whatever activation triggers meets a
  // complete tree.
  void GoLive(SceneObject* parent, const Vec3* rootPosition) {
    for (SceneObject* o : created_) o->live_ = true;
    for (SceneObject* r : roots_) r->RefreshActiveInHierarchy();
    for (SceneObject* r : roots_) {
      // Roots under a parent are reached through it and are not world roots.
      if (!parent) world_.AdoptRoot(r);
      // Each root gets the same position, replacing the one from the document.
      if (rootPosition) r->SetPosition(*rootPosition);
    }
    for (SceneObject* o : created_)
      for (auto& c : o->components_) world_.RegisterComponent(c.get());
    for (SceneObject* r : roots_)
      if (r->activeInHierarchy()) world_.Activate(r);
  }

  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> created_;

 private:
  // Always returns false so that callers can report and leave in one statement. An empty field
  // name drops the field part of the message.
  bool Fail(std::string& error, const std::string& object, const std::string& field, const std::string& why) {
    error = file_ + ": object '" + object + "'" + (field.empty() ? "" : ": field '" + field + "'") + ": " + why;
    return false;
  }

  World& world_;
  std::string file_;
  std::vector<PendingBind> pending_;
};

bool SceneLoader::Build(World& world, const JsonValue& doc, const std::string& file, std::string& error,
                        SceneObject* parent, std::vector<SceneObject*>* roots, const Vec3* rootPosition) {
  // Checked before a Builder exists, so a document of the wrong format leaves the world untouched.
  if (!HasFormatVersion(doc, kFormat, error)) {
    error = file + ": " + error;
    return false;
  }
  JsonValue objects = doc["objects"];
  if (!objects.IsArray()) {
    error = file + ": \"objects\" must be an array";
    return false;
  }
  Builder b(world, file);
  bool ok = true;
  // The first failure ends the loop and keeps its message.
  for (size_t i = 0; i < objects.Count() && ok; ++i) ok = b.BuildObject(objects[i], parent, true, error);
  if (ok) ok = b.BindAll(error);
  if (!ok) {
    b.Abandon();
    return false;
  }
  b.GoLive(parent, rootPosition);
  // Written only on success; after a failure the caller's list is unchanged.
  if (roots) *roots = b.roots_;
  return true;
}

bool SceneLoader::LoadFile(World& world, const std::string& path, std::string& error) {
  JsonParseResult r = ParseJsonFile(path);
  if (!r.ok) {
    error = path + ": " + r.error;
    return false;
  }
  // Without a parent, the document's top objects become roots of the world.
  return Build(world, r.value, path, error);
}

}  // namespace plat
