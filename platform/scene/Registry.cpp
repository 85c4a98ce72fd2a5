/*
 * Keeps the table of registered classes and the parts of field binding that need no template. Add
 * fills the table and its two indexes, by name and by type, and the Find functions read them,
 * returning nullptr for an unknown class. The detail helpers turn references and vectors to and
 * from text for the field kinds in the header.
 */
#include "platform/scene/Registry.h"

#include <cstdio>
#include <sstream>

#include "platform/scene/SceneObject.h"

namespace plat {

const FieldInfo* ClassInfo::FindField(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::FindOp(const std::string& n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

Registry& Registry::Get() {
  static Registry r;
  return r;
}

ClassInfo& Registry::Add(std::string name, std::type_index type) {
  // A deque keeps its elements in place when it grows at the end, so the pointers in both maps and
  // in components stay valid as more classes are added.
  classes_.emplace_back();
  ClassInfo& info = classes_.back();
  info.name = std::move(name);
  info.type = type;
  info.id = int(classes_.size() - 1);
  byName_[info.name] = &info;
  byType_[type] = &info;
  return info;
}

const ClassInfo* Registry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::All() const {
  std::vector<const ClassInfo*> out;
  for (auto& c : classes_) out.push_back(&c);
  return out;
}

void Registry::ResetStatics() {
  // Instance fields are passed over, since they belong to single components and have no start
  // value here.
  for (auto& c : classes_)
    for (auto& f : c.fields)
      if (f.isStatic && f.reset) f.reset();
}

namespace detail {

std::string ObjectRefText(const SceneObject* o) { return o ? o->Path() : "null"; }

std::string ComponentRefText(const Component* c) {
  if (!c) return "null";
  return c->object()->Path() + ":" + c->className();
}

SceneObject* ResolveRef(const JsonValue& v, BindContext& ctx, bool& isNull) {
  isNull = false;
  if (v.IsNull()) {
    isNull = true;
    return nullptr;
  }
  auto path = v.AsString();
  if (!path) {
    ctx.error = "expected an object path or null";
    return nullptr;
  }
  SceneObject* o = ctx.resolve ? ctx.resolve(*path) : nullptr;
  if (!o) ctx.error = "no object at '" + *path + "'";
  return o;
}

std::optional<Vec3> ParseVecText(const std::string& s) {
  std::istringstream in(s);
  std::string a, b, c;
  in >> a >> b;
  in >> c;
  auto x = ParseFloat(a), y = ParseFloat(b);
  if (!x || !y) return std::nullopt;
  float z = 0;
  // The third part is optional: "1 2" gives (1, 2, 0), but a third part that does not parse fails
  // the whole text.
  if (!c.empty()) {
    auto zz = ParseFloat(c);
    if (!zz) return std::nullopt;
    z = *zz;
  }
  return Vec3(*x, *y, z);
}

}  // namespace detail

bool FieldTraits<Color>::Bind(Color& f, const JsonValue& v, BindContext& c) {
  if (auto s = v.AsString()) {
    unsigned r = 0, g = 0, b = 0, a = 255;
    // The length decides whether alpha is read: "#ff8000" gives 255, 128, 0 and keeps alpha at
    // 255, so f becomes about (1, 0.5, 0, 1).
    if (s->size() == 7 && (*s)[0] == '#' && std::sscanf(s->c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
    } else if (s->size() == 9 && (*s)[0] == '#' && std::sscanf(s->c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4) {
    } else {
      c.error = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
      return false;
    }
    f = Color{r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return true;
  }
  if (!v.IsArray() || v.Count() < 3 || v.Count() > 4) {
    c.error = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
    return false;
  }
  // Alpha starts at 1, so a three-number array gives an opaque colour.
  float comp[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.Count(); ++i) {
    auto d = v[i].AsNumber();
    if (!d) { c.error = "expected numbers in the colour"; return false; }
    comp[i] = float(*d);
  }
  f = Color{comp[0], comp[1], comp[2], comp[3]};
  return true;
}

std::string FieldTraits<Color>::Text(const Color& f) {
  return FloatText(f.r) + " " + FloatText(f.g) + " " + FloatText(f.b) + " " + FloatText(f.a);
}

}  // namespace plat
