/*
 * Loads a level document from a JSON resource and pulls single values out of it, map by map. Load
 * comes first; the caller keeps the document and passes it to the readers, which share no state. A
 * per-map reader walks from the Esp0 array to one entry, converts the text it finds there
 * strictly, and sends the result through Checked, which logs the path when a loaded document lacks
 * a usable value. Failure reaches the caller as nullopt, not as a default number.
 */
#include "game/data/LevelData.h"

#include <cctype>

#include "platform/core/Log.h"
#include "platform/scene/World.h"

using plat::JsonValue;
using plat::Vec2;

namespace {

// Leading white space is skipped; the rest must be one number, nothing after it.
std::optional<float> ReadNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Empty or all-blank text stops at the first test, so back() is not called on an empty string.
  if (i == text.size() || std::isspace(static_cast<unsigned char>(text.back()))) return std::nullopt;
  return plat::ParseFloat(text.substr(i));
}

JsonValue Entry(const JsonValue& doc, int map) { return doc["Esp0"][map]; }

std::optional<float> LocalX(const JsonValue& points) {
  auto p = LevelData::ReadCoordinate(points[0]["localPos"]);
  if (!p) return std::nullopt;
  return p->x;
}

// A path that fails in a loaded document is a fault in the data: one line
// naming it. A document that never loaded has said so already.
template <class T>
std::optional<T> Checked(const JsonValue& doc, std::optional<T> value, int map, const char* path) {
  if (!value && doc.valid())
    plat::Log::Write("The level data has no usable Esp0[" + std::to_string(map) + "]." + path);
  return value;
}

}  // namespace

std::optional<JsonValue> LevelData::Load(const std::string& resource) {
  auto text = plat::Resources::LoadText(resource);
  if (!text) return std::nullopt;
  auto parsed = plat::ParseJson(*text);
  if (!parsed.ok) {
    plat::Log::Write("The level data " + resource + " is not valid JSON: " + parsed.error);
    return std::nullopt;
  }
  return parsed.value;
}

// Splits at the first blank, which stays with the second half for ReadNumber to skip: "3.5 -2"
// gives "3.5" and " -2". Text that starts with a blank fails, since its x part is empty.
std::optional<Vec2> LevelData::ParseCoordinate(const std::string& text) {
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  auto x = ReadNumber(text.substr(0, blank));
  auto y = ReadNumber(text.substr(blank));
  if (!x || !y) return std::nullopt;
  return Vec2(*x, *y);
}

// Accepts a count written as a number or as a string, since both are parsed from their text.
std::optional<int> LevelData::ReadInt(const JsonValue& value) {
  if (!value.IsNumber() && !value.IsString()) return std::nullopt;
  return plat::ParseInt32(value.Text());
}

std::optional<Vec2> LevelData::ReadCoordinate(const JsonValue& value) {
  if (!value.valid() || value.IsArray() || value.IsObject()) return std::nullopt;
  return ParseCoordinate(value.Text());
}

// An empty array gives 0, while nullopt means Esp0 is not an array; neither is logged here.
std::optional<size_t> LevelData::EntryCount(const JsonValue& doc) {
  JsonValue entries = doc["Esp0"];
  if (!entries.IsArray()) return std::nullopt;
  return entries.Count();
}

std::optional<float> LevelData::StartLocalX(const JsonValue& doc, int map) {
  return Checked(doc, LocalX(Entry(doc, map)["startPointPos"]), map, "startPointPos[0].localPos");
}

std::optional<float> LevelData::EndLocalX(const JsonValue& doc, int map) {
  return Checked(doc, LocalX(Entry(doc, map)["endPointPos"]), map, "endPointPos[0].localPos");
}

std::optional<int> LevelData::CheckPointCount(const JsonValue& doc, int map) {
  return Checked(doc, ReadInt(Entry(doc, map)["checkPoint"]), map, "checkPoint");
}

std::optional<int> LevelData::CarrotCount(const JsonValue& doc, int map) {
  return Checked(doc, ReadInt(Entry(doc, map)["carrot"]), map, "carrot");
}

std::optional<Vec2> LevelData::StartRealPos(const JsonValue& doc) {
  return Checked(doc, ReadCoordinate(Entry(doc, 0)["startPointPos"][1]["realPos"]), 0, "startPointPos[1].realPos");
}

std::optional<Vec2> LevelData::CheckPointLocalPos(const JsonValue& doc, int map, int index) {
  // The temporary string lives until Checked returns, so the pointer stays good while the path is
  // logged.
  return Checked(doc, ReadCoordinate(Entry(doc, map)["checkPointLocalPos"][index]["pos"]), map,
                 ("checkPointLocalPos[" + std::to_string(index) + "].pos").c_str());
}

// Points count from 1 here, unlike the index of CheckPointLocalPos: point 1 reads element 0, and a
// logged path shows the element's number.
std::optional<Vec2> LevelData::CheckPointRealPos(const JsonValue& doc, int map, int point) {
  return Checked(doc, ReadCoordinate(Entry(doc, map)["checkPointReallPos"][point - 1]["pos"]), map,
                 ("checkPointReallPos[" + std::to_string(point - 1) + "].pos").c_str());
}
