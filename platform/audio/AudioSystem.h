#pragma once
#include "platform/app/App.h"

namespace plat {

// Opens the mixer before any scene exists and closes it when the application
// ends; once a frame it carries mute and volume changes to the channels.
class AudioSystem : public EngineSystem {
 public:
  void Start(App& app) override;
  void LateUpdate(App& app, float scaledDelta) override;
  void Shutdown(App& app) override;
};

}  // namespace plat
