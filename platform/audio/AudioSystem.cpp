/*
 * Opens the mixer, or its silent mode, when the engine starts, syncs the world's audio sources in
 * each LateUpdate and closes the mixer at shutdown.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/World.h"

namespace plat {

PLAT_SYSTEM(AudioSystem, SystemOrder::Audio);

void AudioSystem::Start(Engine& app) {
  if (app.options().silent) Audio::OpenSilent();
  else Audio::Open(app.headless());
}

void AudioSystem::LateUpdate(Engine& app, float) {
  app.world().ForEach<AudioSource>([](AudioSource& s) { s.Sync(); });
}

void AudioSystem::Shutdown(Engine&) { Audio::Close(); }

}  // namespace plat
