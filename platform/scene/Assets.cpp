/*
 * Finds assets by type and name and remembers both successes and failures. LoadAs asks the cache,
 * then the failures, and only then runs the loader registered for the type, storing the result
 * through Put. A loader is given the library, so it can load the assets its own depends on. The
 * library owns what it holds: SetRoot and Clear destroy it all, and pointers handed out earlier
 * must not be used afterwards.
 */
#include "platform/scene/Assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace plat {
namespace {
// A function-local static, because loaders register during static initialisation from several
// source files in no fixed order; the map is built by whichever call comes first.
std::map<std::type_index, AssetLibrary::Loader>& Loaders() {
  static std::map<std::type_index, AssetLibrary::Loader> l;
  return l;
}

const bool kTextLoader = AssetLibrary::RegisterLoader<TextAsset>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("resources/" + name, {".json", ".txt"});
      if (path.empty()) {
        error = "no text resource " + name;
        return nullptr;
      }
      auto text = ReadFileText(path);
      if (!text) {
        error = "cannot read " + path;
        return nullptr;
      }
      auto a = std::make_unique<TextAsset>();
      a->text = std::move(*text);
      return a;
    });
}  // namespace

// Binary mode keeps line endings as they are. An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

AssetLibrary& AssetLibrary::Get() {
  static AssetLibrary lib;
  return lib;
}

void AssetLibrary::SetRoot(std::string dir) {
  root_ = std::move(dir);
  Clear();
}

std::string AssetLibrary::PathOf(const std::string& relative) const { return root_ + "/" + relative; }

std::string AssetLibrary::FindFile(const std::string& base, std::initializer_list<const char*> exts) const {
  // Names are relative to the assets folder; refuse anything that climbs out.
  if (base.find("..") != std::string::npos || (!base.empty() && base[0] == '/')) return {};
  std::error_code ec;
  // The order of the extensions is their priority: for text resources a .json hides a .txt of the
  // same name. The error_code form makes a failed lookup count as absent and not throw.
  for (const char* e : exts) {
    std::string p = PathOf(base + e);
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::optional<AssetLibrary::JsonFile> AssetLibrary::ReadJson(const std::string& base, const char* extension,
                                                             std::string& error) const {
  std::string path = FindFile(base, {extension});
  if (path.empty()) {
    error = "no file " + base + extension;
    return std::nullopt;
  }
  JsonParseResult r = ParseJsonFile(path);
  if (!r.ok) {
    error = path + ": " + r.error;
    return std::nullopt;
  }
  return JsonFile{path, r.value};
}

Asset* AssetLibrary::LoadAs(std::type_index type, const std::string& name) {
  auto key = std::make_pair(type, name);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
  // A failed name is not tried again, even if its file appears later, until Put supplies it or
  // Clear forgets it.
  if (failed_.count(key)) return nullptr;
  auto& loaders = Loaders();
  auto lit = loaders.find(type);
  std::string error;
  std::unique_ptr<Asset> asset;
  if (lit == loaders.end())
    error = "no loader for this kind of asset";
  else
    asset = lit->second(*this, name, error);
  if (!asset) {
    Log::Write("Could not load asset " + name + ": " + (error.empty() ? "unknown error" : error));
    failed_[key] = true;
    return nullptr;
  }
  return Put(type, name, std::move(asset));
}

// The asset must not be null. Putting under a key already in use destroys the earlier asset, so
// pointers to that one become invalid.
Asset* AssetLibrary::Put(std::type_index type, const std::string& name, std::unique_ptr<Asset> asset) {
  asset->name_ = name;
  auto& slot = cache_[std::make_pair(type, name)];
  slot = std::move(asset);
  failed_.erase(std::make_pair(type, name));
  return slot.get();
}

void AssetLibrary::Clear() {
  cache_.clear();
  failed_.clear();
}

// A second loader for the same type replaces the first.
void AssetLibrary::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = std::move(loader); }

}  // namespace plat
