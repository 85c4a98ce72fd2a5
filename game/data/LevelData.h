#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/json/Json.h"

// Reads the level-data document "DataMap". Its "Esp0" array holds one entry
// per map number; the level number never selects an entry. Every read looks
// the path up at the moment it is needed and gives nothing when a member or
// element is missing or its text does not parse, so a caller can end its
// operation at exactly that read.
class LevelData {
 public:
  // Loads the text resource "DataMap" (or another name) and parses it; nothing
  // when the resource is missing or is not valid JSON (one log line).
  static std::optional<plat::JsonValue> Load(const std::string& resource = "DataMap");

  // "x y": x is the text before the first blank, y the text from that blank
  // to the end; each must be a whole number after leading white space.
  static std::optional<plat::Vec2> ParseCoordinate(const std::string& text);
  // The value's text form as a decimal 32-bit integer (3 and "3" alike).
  static std::optional<int> ReadInt(const plat::JsonValue& value);
  static std::optional<plat::Vec2> ReadCoordinate(const plat::JsonValue& value);

  // Number of elements of "Esp0"; nothing when it is not an array.
  static std::optional<size_t> EntryCount(const plat::JsonValue& doc);
  // "Esp0"[map]."startPointPos"[0]."localPos", x only.
  static std::optional<float> StartLocalX(const plat::JsonValue& doc, int map);
  // "Esp0"[map]."endPointPos"[0]."localPos", x only.
  static std::optional<float> EndLocalX(const plat::JsonValue& doc, int map);
  // "Esp0"[map]."checkPoint".
  static std::optional<int> CheckPointCount(const plat::JsonValue& doc, int map);
  // "Esp0"[map]."carrot".
  static std::optional<int> CarrotCount(const plat::JsonValue& doc, int map);
  // "Esp0"[0]."startPointPos"[1]."realPos": every map restarts at entry 0's start.
  static std::optional<plat::Vec2> StartRealPos(const plat::JsonValue& doc);
  // "Esp0"[map]."checkPointLocalPos"[index]."pos", index 0-based.
  static std::optional<plat::Vec2> CheckPointLocalPos(const plat::JsonValue& doc, int map, int index);
  // "Esp0"[map]."checkPointReallPos"[point - 1]."pos": the restart at check
  // point `point` (1-based, as the run state's currentPoint counts).
  static std::optional<plat::Vec2> CheckPointRealPos(const plat::JsonValue& doc, int map, int point);
};
