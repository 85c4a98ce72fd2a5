/*
 * Turns a controller JSON document into a state machine whose links are plain indices. Parameters
 * are read first, then states, then the default and the transitions, because the later sections
 * look names up among those already stored. The first malformed entry ends the parse with a null
 * result and a message naming that entry. The loader registered at the bottom reads the file, runs
 * the parse and puts the file's path in front of that message.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationClip.h"

namespace plat {

// While FromJson is still filling the list, this sees just the states pushed so far, which is what
// lets it serve as the duplicate check there.
int AnimatorController::StateIndex(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

int AnimatorController::ParameterIndex(const std::string& name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i] == name) return int(i);
  return -1;
}

std::unique_ptr<AnimatorController> AnimatorController::FromJson(const JsonValue& doc, AssetLibrary& lib,
                                                                 std::string& error) {
  if (!HasFormatVersion(doc, kFormat, error)) return nullptr;
  auto c = std::make_unique<AnimatorController>();

  const JsonValue params = doc["parameters"];
  if (params.valid() && !params.IsArray()) {
    error = "parameters: expected an array of names";
    return nullptr;
  }
  for (size_t i = 0; i < params.Count(); ++i) {
    auto p = params[i].AsString();
    if (!p || p->empty()) {
      error = "parameter " + std::to_string(i) + ": expected a name";
      return nullptr;
    }
    // A repeated parameter is merged, not rejected: "a", "b", "a" gives a = 0 and b = 1. Repeated
    // states are an error instead.
    if (c->ParameterIndex(*p) < 0) c->parameters.push_back(*p);
  }

  const JsonValue states = doc["states"];
  if (!states.IsArray() || states.Count() == 0) {
    error = "states: expected a non-empty array";
    return nullptr;
  }
  for (size_t i = 0; i < states.Count(); ++i) {
    const JsonValue sv = states[i];
    State s;
    auto name = sv["name"].AsString();
    if (!name || name->empty()) {
      error = "state " + std::to_string(i) + ": expected a name";
      return nullptr;
    }
    if (c->StateIndex(*name) >= 0) {
      error = "state " + *name + " is listed twice";
      return nullptr;
    }
    s.name = *name;
    // Without a speed the state keeps 1. Zero is accepted.
    if (sv["speed"].valid()) {
      auto sp = sv["speed"].AsNumber();
      if (!sp || !std::isfinite(*sp) || *sp < 0) {
        error = "state " + s.name + ": speed: expected a number of 0 or more";
        return nullptr;
      }
      s.speed = float(*sp);
    }
    if (sv["clip"].valid() && !sv["clip"].IsNull()) {
      auto clip = sv["clip"].AsString();
      if (!clip) {
        error = "state " + s.name + ": clip: expected an animation name";
        return nullptr;
      }
      // The result is not checked, so a null clip still takes its place in the list and
      // transitions naming this state resolve.
      s.clip = lib.Load<AnimationClip>(*clip);
    }
    c->states.push_back(std::move(s));
  }

  // Without a default, index 0 stands, which exists because an empty state list was refused above.
  if (doc["default"].valid()) {
    int d = c->StateIndex(doc["default"].Text());
    if (!doc["default"].IsString() || d < 0) {
      error = "default: no state '" + doc["default"].Text() + "'";
      return nullptr;
    }
    c->defaultState = d;
  }

  const JsonValue trans = doc["transitions"];
  if (trans.valid() && !trans.IsArray()) {
    error = "transitions: expected an array";
    return nullptr;
  }
  // Two lists keep file order within each group: idle to run, * to death, run to idle ends up as *
  // to death, idle to run, run to idle.
  std::vector<Transition> anyState, fromState;
  for (size_t i = 0; i < trans.Count(); ++i) {
    const JsonValue tv = trans[i];
    std::string where = "transition " + std::to_string(i);
    Transition t;
    std::string from = tv["from"].Text();
    // The star has to be tested before the lookup, because -1 is also what StateIndex returns for
    // an unknown name.
    if (from == "*") {
      t.from = -1;
    } else {
      t.from = c->StateIndex(from);
      if (!tv["from"].IsString() || t.from < 0) {
        error = where + ": from: no state '" + from + "'";
        return nullptr;
      }
    }
    t.to = c->StateIndex(tv["to"].Text());
    if (!tv["to"].IsString() || t.to < 0) {
      error = where + ": to: no state '" + tv["to"].Text() + "'";
      return nullptr;
    }
    const JsonValue when = tv["when"];
    if (when.valid() && !when.IsNull() && !when.IsObject()) {
      error = where + ": when: expected an object of parameter values";
      return nullptr;
    }
    for (const std::string& key : when.Keys()) {
      Condition cond;
      cond.parameter = c->ParameterIndex(key);
      // An unknown parameter fails the whole load, so a misspelt name cannot turn into a condition
      // on some other index.
      if (cond.parameter < 0) {
        error = where + ": when: no parameter '" + key + "'";
        return nullptr;
      }
      auto b = when[key].AsBool();
      if (!b) {
        error = where + ": when: " + key + ": expected true or false";
        return nullptr;
      }
      cond.value = *b;
      t.when.push_back(cond);
    }
    const JsonValue exit = tv["exitTime"];
    // Null and absent both leave the optional empty, which differs from 0, a real exit time.
    // Values above 1 pass too.
    if (exit.valid() && !exit.IsNull()) {
      auto e = exit.AsNumber();
      if (!e || !std::isfinite(*e) || *e < 0) {
        error = where + ": exitTime: expected null or a number of 0 or more";
        return nullptr;
      }
      t.exitTime = float(*e);
    }
    (t.from < 0 ? anyState : fromState).push_back(std::move(t));
  }
  // Any-state transitions win, so an interrupt (a death, a hit) beats a state's own exits.
  c->transitions = std::move(anyState);
  c->transitions.insert(c->transitions.end(), fromState.begin(), fromState.end());
  return c;
}

namespace {
// The constant exists so that its initializer registers the loader during static initialization.
const bool kControllerLoader = AssetLibrary::RegisterLoader<AnimatorController>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      auto f = lib.ReadJson("animations/" + name, ".controller.json", error);
      if (!f) return nullptr;
      // Kept apart from error so the path can go first, as in the path followed by "states:
      // expected a non-empty array".
      std::string why;
      auto c = AnimatorController::FromJson(f->document, lib, why);
      if (!c) error = f->path + ": " + why;
      return c;
    });
}  // namespace

}  // namespace plat
