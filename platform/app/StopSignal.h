#pragma once

namespace plat {

// SIGINT, SIGTERM and SIGHUP end a run cleanly: the handler only records the signal,
// and the frame loop stops at the end of the current frame, so the store is
// closed and the process exits with 128 + the signal number. Installed by the
// program (RunMain), before any library can put handlers of its own in place.
void InstallStopSignalHandlers();
// The signal that asked the run to stop, or 0.
int StopSignalReceived();
// Forget a received signal (tests that raise one in-process).
void ClearStopSignal();

}  // namespace plat
