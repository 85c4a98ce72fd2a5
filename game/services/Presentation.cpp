/*
 * Remembers each name it has logged until the program exits, so repeats stay silent.
 */
#include "game/services/Presentation.h"

#include <set>

#include "platform/core/Log.h"

namespace Presentation {

void Missing(const std::string& what) {
  static std::set<std::string> said;
  if (said.insert(what).second) plat::Log::Write(what + " is missing; shown without it");
}

}  // namespace Presentation
