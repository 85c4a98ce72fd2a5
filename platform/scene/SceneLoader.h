#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/json/Json.h"
#include "platform/scene/Assets.h"

namespace plat {

class World;
class SceneObject;

// An object tree kept as data (assets/resources/<name>.object.json), created
// on demand: the map content, props spawned by scripts.
class ObjectTemplate : public Asset {
 public:
  std::string file;
  JsonValue document;
};

// Turns scene and template files into live objects.
//
// A file is {"format": 1, "objects": [ object, ... ]}; an object is
//   {"name", "tag", "layer", "active", "keep", "position", "rotation", "scale",
//    "components": [ {"type": "Class", "enabled": bool, "<field>": value, ...} ],
//    "children": [ object, ... ]}
// Objects are created in file order, then every field is bound, then the
// creation hooks run in file order. A reference is a path of object names
// from a root of the same file ("Canvas/Menu/Play"), "." for the component's
// own object, "/Path" for an object already loaded, or null.
class SceneLoader {
 public:
  static constexpr int kFormat = 1;

  // Builds every object of the document into the world. On error nothing is
  // left behind and `error` names the file, the object and the field.
  static bool Build(World& world, const JsonValue& document, const std::string& file, std::string& error,
                    SceneObject* parent = nullptr, std::vector<SceneObject*>* roots = nullptr,
                    const Vec3* rootPosition = nullptr);
  static bool LoadFile(World& world, const std::string& path, std::string& error);

 private:
  class Builder;
};

}  // namespace plat
