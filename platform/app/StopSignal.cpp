#include "platform/app/StopSignal.h"

#include <SDL.h>

#include <csignal>

namespace plat {
namespace {
volatile std::sig_atomic_t g_signal = 0;

void OnStopSignal(int sig) { g_signal = sig; }
}  // namespace

void InstallStopSignalHandlers() {
  // SDL's own handlers only post a quit event, which a headless loop never
  // pumps; ours are seen by every loop.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal: the same clean end.
  sigaction(SIGHUP, &sa, nullptr);
}

int StopSignalReceived() { return g_signal; }

void ClearStopSignal() { g_signal = 0; }

}  // namespace plat
