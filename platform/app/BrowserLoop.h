#pragma once
#include <memory>

#include "platform/app/App.h"

namespace plat {

// In a web page the browser owns the loop: the App's frames run from its
// animation-frame callback, and main returns at once. Takes the run's options
// (the store and the assets are the page's own) and its driver; a replayed run
// stops at the recording's end, as Run does. Returns main's status.
int RunInBrowser(AppOptions options, std::unique_ptr<Driver> driver);

}  // namespace plat
