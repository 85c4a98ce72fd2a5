// The level-data reader on arbitrary text: every helper either gives a value
// or nothing, for any map and check point number the game may ask for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/data/LevelData.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (plat::Log::SetEchoToStderr(false), true);
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  plat::JsonParseResult parsed = plat::ParseJson(text);
  LevelData::ParseCoordinate(text);
  if (!parsed.ok) return 0;
  const plat::JsonValue& doc = parsed.value;
  LevelData::EntryCount(doc);
  LevelData::StartRealPos(doc);
  for (int map = -1; map <= 10; ++map) {
    LevelData::StartLocalX(doc, map);
    LevelData::EndLocalX(doc, map);
    LevelData::CarrotCount(doc, map);
    auto points = LevelData::CheckPointCount(doc, map);
    int n = points ? std::min(*points, 8) : 2;
    for (int i = -1; i <= n; ++i) {
      LevelData::CheckPointLocalPos(doc, map, i);
      LevelData::CheckPointRealPos(doc, map, i);
    }
  }
  plat::Log::ClearCapture();
  return 0;
}
