/*
 * Gives each component class a table of closures through which scene data, scripts and copies
 * reach its fields and operations by name. Register adds the class record and, if the class has a
 * fitting Reflect function, runs it with a ClassBuilder, whose calls wrap member pointers and
 * static addresses into FieldInfo and OpInfo entries. The C++ type of a field picks the
 * FieldTraits that converts it from JSON and to text, and the CopyValue and RefObjectOf overloads
 * that treat references apart from plain values. The closures downcast without a check, so an
 * entry may only be used with a component of the class it was registered for.
 */
#pragma once
#include <concepts>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Math.h"
#include "platform/json/Json.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Component.h"

namespace plat {

class SceneObject;

// What a field binding needs from the loader: where it is (for errors) and
// how to turn a reference path into an object of the same file.
struct BindContext {
  std::string file;
  // The object whose component is being bound; the scene loader updates it before each component.
  SceneObject* object = nullptr;
  std::function<SceneObject*(const std::string& path)> resolve;
  std::string error;  // set by a failed binding
};

// Maps references inside a copied subtree to their copies.
struct CopyContext {
  // CopyValue passes the source pointer on unchecked, so this must accept null, and for an object
  // outside the subtree it must return whatever pointer the copy should hold.
  std::function<SceneObject*(SceneObject*)> mapObject;
  std::function<Component*(Component*)> mapComponent;
};

// One field of a class as data, scripts and copies see it. Static fields
// ignore the component argument.
struct FieldInfo {
  std::string name;
  // Decides which closures exist: Static leaves copy empty and Field leaves reset empty. Calling
  // an empty std::function throws, so test the flag or the function first.
  bool isStatic = false;
  // A reference the class cannot work without: a scene that leaves it unbound
  // fails to load, naming the field.
  bool required = false;
  std::function<bool(Component*, const JsonValue&, BindContext&)> bind;
  std::function<std::string(const Component*)> get;
  // Returns false when the text does not parse, and for kinds that cannot be set from text at all:
  // colours, object and component references, and arrays.
  std::function<bool(Component*, const std::string&)> set;
  std::function<void(Component* dst, const Component* src, const CopyContext&)> copy;
  // Gives null for every other kind, including assets and arrays of references, so a required
  // field must be a direct object or component pointer.
  std::function<SceneObject*(const Component*)> refObject;   // for object and component references
  std::function<Component*(const Component*)> refComponent;  // for component references
  std::function<void()> reset;                               // statics: back to the start value
};

// A named operation with one call signature for both shapes of method; when takesInt is false the
// int passed to call is dropped.
struct OpInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component*, int)> call;
};

struct ClassInfo {
  std::string name;
  // type_index has no default constructor, so void stands in until the real type is set.
  std::type_index type = typeid(void);
  int id = -1;            // position in the registry, for per-class tables
  bool hasFrame = false;  // overrides OnFrame: the world calls it every frame
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // Null when the class has no field of that name; the scene loader turns that into a load error.
  const FieldInfo* FindField(const std::string& n) const;
  const OpInfo* FindOp(const std::string& n) const;
};

template <class T> class ClassBuilder;

// The classes that scene data may name. Each class registers itself from its
// source file with PLAT_REGISTER(Class) and lists its fields, static fields
// and named operations in `static void Reflect(plat::ClassBuilder<Class>&)`.
class Registry {
 public:
  static Registry& Get();
  template <class T> static bool Register(const char* name);
  template <class T> static const ClassInfo& Of();
  const ClassInfo* Find(const std::string& name) const;
  const ClassInfo* Find(std::type_index type) const;
  std::vector<const ClassInfo*> All() const;
  // Puts every registered static field back to its value at program start, so
  // each application run inside one process starts as a fresh process would.
  void ResetStatics();

 private:
  ClassInfo& Add(std::string name, std::type_index type);
  // Adding at the end of a deque leaves existing elements in place. The ClassInfo pointers in the
  // maps and in live components rely on this, so a vector would not do here.
  std::deque<ClassInfo> classes_;
  std::map<std::string, ClassInfo*> byName_;
  std::map<std::type_index, ClassInfo*> byType_;
};

// ---- field kinds ---------------------------------------------------------

template <class T, class Enable = void> struct FieldTraits;

namespace detail {
std::string ObjectRefText(const SceneObject* o);
std::string ComponentRefText(const Component* c);
// A null result has two meanings: with isNull set the data asked for no object and the field is
// cleared, without it the reference failed and the bind must fail.
SceneObject* ResolveRef(const JsonValue& v, BindContext& ctx, bool& isNull);
std::optional<Vec3> ParseVecText(const std::string& s);
}  // namespace detail

// Shows the pattern of the value kinds: parse into an optional first and write the field only on
// success, so a failed Bind or FromText leaves the old value.
template <> struct FieldTraits<int> {
  static bool Bind(int& f, const JsonValue& v, BindContext& c) {
    auto i = v.AsInt();
    if (!i) { c.error = "expected an integer"; return false; }
    f = *i;
    return true;
  }
  static std::string Text(const int& f) { return std::to_string(f); }
  static bool FromText(int& f, const std::string& s) {
    auto i = ParseInt32(s);
    if (!i) return false;
    f = *i;
    return true;
  }
};
template <> struct FieldTraits<float> {
  static bool Bind(float& f, const JsonValue& v, BindContext& c) {
    auto d = v.AsNumber();
    if (!d) { c.error = "expected a number"; return false; }
    // Numbers arrive as double and are rounded to the nearest float, so 16777217 is stored as
    // 16777216.
    f = float(*d);
    return true;
  }
  static std::string Text(const float& f) { return FloatText(f); }
  static bool FromText(float& f, const std::string& s) {
    auto d = ParseFloat(s);
    if (!d) return false;
    f = *d;
    return true;
  }
};
template <> struct FieldTraits<bool> {
  static bool Bind(bool& f, const JsonValue& v, BindContext& c) {
    auto b = v.AsBool();
    if (!b) { c.error = "expected true or false"; return false; }
    f = *b;
    return true;
  }
  static std::string Text(const bool& f) { return f ? "true" : "false"; }
  static bool FromText(bool& f, const std::string& s) {
    // Only these exact spellings count; "TRUE" or a text with spaces around it is refused and the
    // field keeps its value.
    if (s == "true" || s == "True" || s == "1") { f = true; return true; }
    if (s == "false" || s == "False" || s == "0") { f = false; return true; }
    return false;
  }
};
template <> struct FieldTraits<std::string> {
  static bool Bind(std::string& f, const JsonValue& v, BindContext& c) {
    auto s = v.AsString();
    if (!s) { c.error = "expected a text"; return false; }
    f = *s;
    return true;
  }
  static std::string Text(const std::string& f) { return f; }
  static bool FromText(std::string& f, const std::string& s) { f = s; return true; }
};
template <> struct FieldTraits<Vec3> {
  static bool Bind(Vec3& f, const JsonValue& v, BindContext& c) {
    if (!v.IsArray() || v.Count() < 2 || v.Count() > 3) { c.error = "expected [x, y] or [x, y, z]"; return false; }
    auto x = v[size_t(0)].AsNumber(), y = v[size_t(1)].AsNumber();
    // A missing z becomes 0 rather than keeping the old one: [3, 4] gives (3, 4, 0).
    auto z = v.Count() == 3 ? v[size_t(2)].AsNumber() : std::optional<double>(0);
    if (!x || !y || !z) { c.error = "expected numbers"; return false; }
    f = Vec3(float(*x), float(*y), float(*z));
    return true;
  }
  static std::string Text(const Vec3& f) { return FloatText(f.x) + " " + FloatText(f.y) + " " + FloatText(f.z); }
  static bool FromText(Vec3& f, const std::string& s) {
    auto v = detail::ParseVecText(s);
    if (!v) return false;
    f = *v;
    return true;
  }
};
template <> struct FieldTraits<Vec2> {
  static bool Bind(Vec2& f, const JsonValue& v, BindContext& c) {
    Vec3 t;
    // Going through Vec3 means a third element is accepted and dropped, though it must still be a
    // number: [1, 2, 9] gives (1, 2).
    if (!FieldTraits<Vec3>::Bind(t, v, c)) return false;
    f = Vec2(t.x, t.y);
    return true;
  }
  static std::string Text(const Vec2& f) { return FloatText(f.x) + " " + FloatText(f.y); }
  static bool FromText(Vec2& f, const std::string& s) {
    auto v = detail::ParseVecText(s);
    if (!v) return false;
    f = Vec2(v->x, v->y);
    return true;
  }
};
template <> struct FieldTraits<Color> {
  static bool Bind(Color& f, const JsonValue& v, BindContext& c);
  static std::string Text(const Color& f);
  // Refuses any text, so a colour can come from scene data but not from a text set.
  static bool FromText(Color& f, const std::string& s) { return false; }
};
template <> struct FieldTraits<SceneObject*> {
  static bool Bind(SceneObject*& f, const JsonValue& v, BindContext& c) {
    bool isNull = false;
    SceneObject* o = detail::ResolveRef(v, c, isNull);
    // Only an explicit null may clear the field; a path that leads nowhere fails and leaves the
    // field as it was.
    if (!o && !isNull) return false;
    f = o;
    return true;
  }
  static std::string Text(SceneObject* const& f) { return detail::ObjectRefText(f); }
  static bool FromText(SceneObject*&, const std::string&) { return false; }
};
// Matches pointers to Component or a class derived from it. The is_base_of test needs the complete
// type, so the pointed-to class must be defined, not just declared, where the field is listed.
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static bool Bind(T*& f, const JsonValue& v, BindContext& c) {
    bool isNull = false;
    SceneObject* o = detail::ResolveRef(v, c, isNull);
    if (!o) {
      if (isNull) f = nullptr;
      return isNull;
    }
    // The data names an object, not a component, so the component is looked up on it by the
    // field's type.
    T* comp = FindOn(o);
    if (!comp) {
      c.error = "the object it refers to has no component of the field's kind";
      return false;
    }
    f = comp;
    return true;
  }
  // SceneObject is only declared in this header. Making the parameter a template delays the lookup
  // of Get until a class uses such a field, and by then the full definition must have been
  // included.
  template <class O> static T* FindOn(O* so) { return so->template Get<T>(); }
  static std::string Text(T* const& f) { return detail::ComponentRefText(f); }
  static bool FromText(T*&, const std::string&) { return false; }
};
// Asset fields are named by text and loaded through the library while binding. The field keeps a
// plain pointer and never frees it.
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static bool Bind(T*& f, const JsonValue& v, BindContext& c) {
    if (v.IsNull()) { f = nullptr; return true; }
    auto s = v.AsString();
    if (!s) { c.error = "expected an asset name"; return false; }
    T* a = AssetLibrary::Get().Load<T>(*s);
    if (!a) { c.error = "no asset '" + *s + "'"; return false; }
    f = a;
    return true;
  }
  static std::string Text(T* const& f) { return f ? f->assetName() : "null"; }
  static bool FromText(T*& f, const std::string& s) {
    T* a = AssetLibrary::Get().Load<T>(s);
    if (!a) return false;
    f = a;
    return true;
  }
};
// Arrays of any kind that has its own FieldTraits, nested arrays included. An array of bool does
// not compile, because vector<bool> hands out proxies instead of bool references.
template <class E> struct FieldTraits<std::vector<E>> {
  static bool Bind(std::vector<E>& f, const JsonValue& v, BindContext& c) {
    if (!v.IsArray()) { c.error = "expected an array"; return false; }
    // Elements are bound into a fresh vector that replaces the field only when all of them
    // succeed, so one bad element leaves the old array whole.
    std::vector<E> out(v.Count());
    for (size_t i = 0; i < v.Count(); ++i) {
      if (!FieldTraits<E>::Bind(out[i], v[i], c)) {
        // Each level adds its own index, so a fault in a nested array reads "element 1: element 0:
        // expected a number".
        c.error = "element " + std::to_string(i) + ": " + c.error;
        return false;
      }
    }
    f = std::move(out);
    return true;
  }
  static std::string Text(const std::vector<E>& f) {
    std::string s = "[";
    for (size_t i = 0; i < f.size(); ++i) s += (i ? ", " : "") + FieldTraits<E>::Text(f[i]);
    return s + "]";
  }
  static bool FromText(std::vector<E>&, const std::string&) { return false; }
};

// Copies a field into a copy of its object, remapping references that point
// inside the copied subtree.
template <class F> void CopyValue(F& dst, const F& src, const CopyContext&) { dst = src; }
inline void CopyValue(SceneObject*& dst, SceneObject* const& src, const CopyContext& c) { dst = c.mapObject(src); }
template <class T>
  requires std::is_base_of_v<Component, T>
void CopyValue(T*& dst, T* const& src, const CopyContext& c) {
  // The cast is unchecked: mapComponent must return null or a component that really is a T.
  dst = static_cast<T*>(c.mapComponent(src));
}
// Goes element by element so that references inside the array are remapped too. A plain assignment
// would leave the copy pointing into the original subtree.
template <class E> void CopyValue(std::vector<E>& dst, const std::vector<E>& src, const CopyContext& c) {
  dst.resize(src.size());
  for (size_t i = 0; i < src.size(); ++i) CopyValue(dst[i], src[i], c);
}

// Fallback for fields that are not object or component references; the overloads below win for
// those.
template <class F> SceneObject* RefObjectOf(const F&) { return nullptr; }
inline SceneObject* RefObjectOf(SceneObject* const& o) { return o; }
template <class T>
  requires std::is_base_of_v<Component, T>
SceneObject* RefObjectOf(T* const& c) { return c ? c->object() : nullptr; }
template <class F> Component* RefComponentOf(const F&) { return nullptr; }
template <class T>
  requires std::is_base_of_v<Component, T>
Component* RefComponentOf(T* const& c) { return c; }

// Writes straight into the ClassInfo it was given and returns itself from each call so that they
// chain. It is needed only while Reflect runs; the closures it stores capture member pointers and
// addresses, never the builder.
template <class T> class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class F, class C>
  ClassBuilder& Field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo fi;
    fi.name = name;
    // C may be a second base of T that has nothing to do with Component, so the cast goes down to
    // T first and then up to C, which adjusts the address correctly.
    auto self = [member](Component* c) -> F& { return static_cast<C*>(static_cast<T*>(c))->*member; };
    auto cself = [member](const Component* c) -> const F& {
      return static_cast<const C*>(static_cast<const T*>(c))->*member;
    };
    fi.bind = [self](Component* c, const JsonValue& v, BindContext& ctx) { return FieldTraits<F>::Bind(self(c), v, ctx); };
    fi.get = [cself](const Component* c) { return FieldTraits<F>::Text(cself(c)); };
    fi.set = [self](Component* c, const std::string& s) { return FieldTraits<F>::FromText(self(c), s); };
    fi.copy = [self, cself](Component* d, const Component* s, const CopyContext& ctx) { CopyValue(self(d), cself(s), ctx); };
    fi.refObject = [cself](const Component* c) { return RefObjectOf(cself(c)); };
    fi.refComponent = [cself](const Component* c) { return RefComponentOf(cself(c)); };
    Replace(std::move(fi));
    return *this;
  }

  template <class F>
  ClassBuilder& Static(const char* name, F* ptr) {
    FieldInfo fi;
    fi.name = name;
    fi.isStatic = true;
    fi.bind = [ptr](Component*, const JsonValue& v, BindContext& ctx) { return FieldTraits<F>::Bind(*ptr, v, ctx); };
    fi.get = [ptr](const Component*) { return FieldTraits<F>::Text(*ptr); };
    fi.set = [ptr](Component*, const std::string& s) { return FieldTraits<F>::FromText(*ptr, s); };
    fi.refObject = [ptr](const Component*) { return RefObjectOf(*ptr); };
    fi.refComponent = [ptr](const Component*) { return RefComponentOf(*ptr); };
    // The start value is taken at registration, which PLAT_REGISTER performs during static
    // initialization. A static field whose initializer runs code must therefore be defined above
    // the macro in the same source file, or a reset would restore the value it had before that
    // initializer.
    F initial = *ptr;
    fi.reset = [ptr, initial]() { *ptr = initial; };
    Replace(std::move(fi));
    return *this;
  }

  template <class C>
  ClassBuilder& Op(const char* name, void (C::*fn)()) {
    info_.ops.push_back({name, false, [fn](Component* c, int) { (static_cast<C*>(static_cast<T*>(c))->*fn)(); }});
    return *this;
  }
  template <class C>
  ClassBuilder& Op(const char* name, void (C::*fn)(int)) {
    // A method overloaded both with and without an int is ambiguous between the two Op forms and
    // needs a cast to the wanted type.
    info_.ops.push_back({name, true, [fn](Component* c, int a) { (static_cast<C*>(static_cast<T*>(c))->*fn)(a); }});
    return *this;
  }

  // The field just listed is a reference the scene data must bind.
  ClassBuilder& Required() {
    // Nothing happens if no field has been listed yet. Operations do not change last_, so Field,
    // then Op, then Required still marks the field.
    if (!last_.empty())
      for (auto& f : info_.fields)
        if (f.name == last_) f.required = true;
    return *this;
  }

  // Takes over the fields and operations of an engine base class, which lists
  // them in `template <class T> static void ReflectBase(ClassBuilder<T>&)`.
  template <class Base>
  ClassBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    // The base receives this same builder, so its entries land in T's record with casts that start
    // from T. Call Inherit before listing T's own fields: for equal names the later entry wins.
    Base::ReflectBase(*this);
    return *this;
  }

 private:
  // Keeps field names unique within the class. A later entry takes the earlier one's position but
  // nothing else from it, so a required mark is lost unless Required is called again.
  void Replace(FieldInfo fi) {
    // Read before fi is moved from below.
    last_ = fi.name;
    for (auto& f : info_.fields)
      if (f.name == fi.name) { f = std::move(fi); return; }
    info_.fields.push_back(std::move(fi));
  }
  ClassInfo& info_;
  std::string last_;
};

// A derived class does not pick up its base's ordinary Reflect, since ClassBuilder<T> does not
// convert to the base's builder type. Without a Reflect of its own it registers with no fields or
// operations.
template <class T>
concept Reflectable = requires(ClassBuilder<T>& b) { T::Reflect(b); };

template <class T> bool Registry::Register(const char* name) {
  Registry& r = Get();
  // A type is registered once; a repeated call keeps the first name and still reports success.
  if (r.Find(typeid(T))) return true;
  ClassInfo& info = r.Add(name, typeid(T));
  // Requires T to have a default constructor, because the loader creates a component first and
  // fills its fields afterwards.
  info.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  // Decided by the type: only classes that declare a frame step (themselves or
  // a base below Component) are put on the world's per-frame list.
  info.hasFrame = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
  if constexpr (Reflectable<T>) {
    ClassBuilder<T> b(info);
    T::Reflect(b);
  }
  return true;
}

template <class T> const ClassInfo& Registry::Of() {
  if (const ClassInfo* c = Get().Find(typeid(T))) return *c;
  // A class not registered so far gets the implementation's type name. It keeps that name, as a
  // later Register for the same type returns early, so scene classes should register themselves
  // first.
  Register<T>(typeid(T).name());
  return *Get().Find(typeid(T));
}

}  // namespace plat

// Registers a class so scene data can name it. Put it in the class's .cpp.
#define PLAT_REGISTER(T) \
  static const bool plat_registered_##T [[maybe_unused]] = ::plat::Registry::Register<T>(#T)
