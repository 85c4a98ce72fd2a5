#pragma once
#include "platform/core/EngineSystem.h"

namespace plat {

// Opens the mixer before any scene exists and closes it when the application
// ends; once a frame it carries mute and volume changes to the channels.
class AudioSystem : public EngineSystem {
 public:
  void Start(Engine& app) override;
  void LateUpdate(Engine& app, float scaledDelta) override;
  void Shutdown(Engine& app) override;
};

}  // namespace plat
