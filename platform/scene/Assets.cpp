/*
 * Finds, loads and keeps assets by type and name, and tracks which files come with packs still to
 * arrive. LoadAs tries the cache, then the remembered failures, then the loader registered for the
 * type, which may load further assets itself. When a pack arrives, MarkArrived clears the failures
 * so that loads which lacked its files can succeed. SetRoot starts it off by fixing the folder,
 * emptying the library and reading the pack list.
 */
#include "platform/scene/Assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/Log.h"

namespace plat {
namespace {
// A function-local static, because loaders register from static initialisers in other source
// files, which may run before those of this one.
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

struct Packs {
  std::map<std::string, std::string> packOf;  // file -> pack
  std::set<std::string> arrived;
  std::set<std::string> waitedFor;  // told to the page, until it arrives
};
Packs& ThePacks() {
  static Packs p;
  return p;
}

// Asks the page for a pack; `waiting`: the game is held up by it.
void AskPage(const std::string& pack, bool waiting) {
#ifdef __EMSCRIPTEN__
  // Does nothing when the page defines no mdWantPack. The !! turns the 0 or 1 passed in into a
  // JavaScript boolean.
  EM_ASM({ if (Module.mdWantPack) Module.mdWantPack(UTF8ToString($0), !!$1); }, pack.c_str(), waiting ? 1 : 0);
#else
  (void)pack;
  (void)waiting;
#endif
}
}  // namespace

void AssetPacks::Load(const std::string& assetsRoot) {
  std::map<std::string, std::string> files;
  const std::string path = assetsRoot + "/packs.json";
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    JsonParseResult r = ParseJsonFile(path);
    if (!r.ok) Log::Write("Cannot read the list of asset packs " + path + ": " + r.error);
    // Inverts the list: {"music": ["a.ogg"]} becomes a.ogg -> music. A file named in two packs
    // ends up with the later one. A failed parse leaves the map empty, so no file counts as
    // awaited.
    for (size_t i = 0; r.ok && i < r.value.Count(); ++i) {
      JsonValue list = r.value.ValueAt(i);
      for (size_t k = 0; k < list.Count(); ++k)
        if (list[k].IsString()) files[list[k].Text()] = r.value.KeyAt(i);
    }
  }
  Set(std::move(files));
}

// Replaces the whole record, so arrivals and waits are forgotten too.
void AssetPacks::Set(std::map<std::string, std::string> fileToPack) {
  ThePacks() = Packs{std::move(fileToPack), {}, {}};
}

std::string AssetPacks::Awaited(const std::string& relative) {
  const Packs& p = ThePacks();
  auto it = p.packOf.find(relative);
  if (it == p.packOf.end() || p.arrived.count(it->second)) return {};
  return it->second;
}

bool AssetPacks::Arrived(const std::string& pack) { return ThePacks().arrived.count(pack) != 0; }

void AssetPacks::Want(const std::string& pack) {
  if (!pack.empty() && !Arrived(pack)) AskPage(pack, false);
}

// The insert is tested last, so the pack is recorded only when it is really awaited, and repeated
// calls neither log nor ask again. Want keeps no such record and asks each time.
void AssetPacks::WaitFor(const std::string& pack) {
  if (pack.empty() || Arrived(pack) || !ThePacks().waitedFor.insert(pack).second) return;
  Log::Write("Waiting for the asset pack " + pack);
  AskPage(pack, true);
}

// Without ForgetFailures, LoadAs would go on returning null for assets that failed before their
// files came. Assets already cached are kept.
void AssetPacks::MarkArrived(const std::string& pack) {
  Packs& p = ThePacks();
  if (!p.arrived.insert(pack).second) return;
  p.waitedFor.erase(pack);
  AssetLibrary::Get().ForgetFailures();
}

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

// Clear destroys the cached assets, so pointers obtained from Load earlier must not be used
// afterwards.
void AssetLibrary::SetRoot(std::string dir) {
  root_ = std::move(dir);
  Clear();
  AssetPacks::Load(root_);
}

std::string AssetLibrary::PathOf(const std::string& relative) const { return root_ + "/" + relative; }

std::string AssetLibrary::FindFile(const std::string& base, std::initializer_list<const char*> exts) const {
  // Names are relative to the assets folder; refuse anything that climbs out.
  if (base.find("..") != std::string::npos || (!base.empty() && base[0] == '/')) return {};
  std::error_code ec;
  for (const char* e : exts) {
    std::string p = PathOf(base + e);
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// Goes by the pack list alone and does not look on disk.
std::string AssetLibrary::AwaitedFile(const std::string& base, std::initializer_list<const char*> exts) const {
  for (const char* e : exts)
    if (!AssetPacks::Awaited(base + e).empty()) return base + e;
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
  // The type is part of the key, so a sprite and a texture can share one name.
  auto key = std::make_pair(type, name);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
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
    // Remembered so that a missing asset asked for each frame costs one search and one log line.
    failed_[key] = true;
    return nullptr;
  }
  return Put(type, name, std::move(asset));
}

// The asset must not be null. Putting a second one under the same type and name destroys the
// first, and pointers to it with it.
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

void AssetLibrary::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = std::move(loader); }

}  // namespace plat
