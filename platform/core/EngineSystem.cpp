/*
 * Collects system factories as they register, builds a fresh set of systems sorted by order on
 * request, and holds the pointer to the running engine.
 */
#include "platform/core/EngineSystem.h"

#include <algorithm>

namespace plat {
namespace {

Engine* g_engine = nullptr;

struct SystemEntry {
  int order;
  std::string name;
  SystemFactory factory;
};
// A function-local static, so a registration from another file's static initialiser finds the
// vector already built.
std::vector<SystemEntry>& SystemEntries() {
  static std::vector<SystemEntry> e;
  return e;
}

}  // namespace

bool RegisterSystem(int order, const char* name, SystemFactory factory) {
  SystemEntries().push_back({order, name, std::move(factory)});
  return true;
}

std::vector<std::unique_ptr<EngineSystem>> MakeSystems() {
  auto entries = SystemEntries();
  std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.order < b.order; });
  std::vector<std::unique_ptr<EngineSystem>> systems;
  for (auto& e : entries) systems.push_back(e.factory());
  return systems;
}

Engine* Engine::Current() { return g_engine; }
void Engine::SetCurrent(Engine* e) { g_engine = e; }

}  // namespace plat
