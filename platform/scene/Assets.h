#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
  // For a file not there yet: the first base + extension a pack still to
  // arrive brings (relative), or empty.
  std::string AwaitedFile(const std::string& base, std::initializer_list<const char*> extensions) const;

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
  // Loads that failed are tried again at their next use (their files came).
  void ForgetFailures() { failed_.clear(); }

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

// Parts of the assets that arrive after the start. A page fetches them
// ("packs") once its title shows, so the first download holds only what the
// title needs; `packs.json` in the assets folder names each pack's files.
// Without it (a desktop, the tests) every file is in place from the start.
class AssetPacks {
 public:
  // Reads `packs.json` under the assets folder ({"pack": ["file", ...]});
  // what was known before is forgotten. AssetLibrary::SetRoot calls it.
  static void Load(const std::string& assetsRoot);
  // The packs as a test gives them: file (relative to the assets folder) to pack.
  static void Set(std::map<std::string, std::string> fileToPack);
  // The pack a file comes with while that pack has not arrived; empty when
  // the file is in place or comes with none.
  static std::string Awaited(const std::string& relative);
  static bool Arrived(const std::string& pack);
  // The player is heading for it: fetched before the others.
  static void Want(const std::string& pack);
  // The game waits for it: the page shows how far it is.
  static void WaitFor(const std::string& pack);
  // Its files are in place (the page, when it has written them). Loads that
  // failed for want of them are tried again.
  static void MarkArrived(const std::string& pack);
};

// A text resource ("DataMap"): assets/resources/<name>.json or .txt.
class TextAsset : public Asset {
 public:
  std::string text;
};

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace plat
