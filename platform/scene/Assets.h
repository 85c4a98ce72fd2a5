#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/json/Json.h"

namespace plat {

// Something loaded from the assets folder by name and shared by every user:
// sprites, textures, materials, audio clips, fonts, animation data, templates.
class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& assetName() const { return name_; }

 private:
  friend class AssetLibrary;
  std::string name_;
};

// Loads assets by type and name on first use and keeps them for the run.
// Each asset kind registers a loader; a failed load logs one line and gives null.
class AssetLibrary {
 public:
  using Loader = std::function<std::unique_ptr<Asset>(AssetLibrary&, const std::string& name, std::string& error)>;

  static AssetLibrary& Get();
  void SetRoot(std::string dir);
  const std::string& root() const { return root_; }
  // Absolute path of a file under the assets folder.
  std::string PathOf(const std::string& relative) const;
  // First of root/base + each extension that exists, or empty.
  std::string FindFile(const std::string& base, std::initializer_list<const char*> extensions) const;

  // A JSON asset file: root/base + extension, parsed. On failure `error` says
  // which file is missing or what is wrong in it.
  struct JsonFile {
    std::string path;
    JsonValue document;
  };
  std::optional<JsonFile> ReadJson(const std::string& base, const char* extension, std::string& error) const;

  template <class T> T* Load(const std::string& name) { return static_cast<T*>(LoadAs(typeid(T), name)); }
  Asset* LoadAs(std::type_index type, const std::string& name);
  // Keeps an asset made in code under a name (tests, generated textures).
  Asset* Put(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset);
  template <class T> T* Put(const std::string& name, std::unique_ptr<T> asset) {
    return static_cast<T*>(Put(typeid(T), name, std::move(asset)));
  }
  void Clear();

  static void RegisterLoader(std::type_index type, Loader loader);
  template <class T> static bool RegisterLoader(Loader loader) {
    RegisterLoader(typeid(T), std::move(loader));
    return true;
  }

 private:
  std::string root_;
  std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> cache_;
  std::map<std::pair<std::type_index, std::string>, bool> failed_;
};

// A text resource ("DataMap"): assets/resources/<name>.json or .txt.
class TextAsset : public Asset {
 public:
  std::string text;
};

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace plat
