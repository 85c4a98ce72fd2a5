#include "platform/core/EngineSystem.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Toast.h"

namespace plat {

// Tells the player on screen, once, when this run's progress cannot be saved
// (the log line alone goes unseen). Runs after the ads system, whose start
// clears the toast.
class PrefsNoticeSystem : public EngineSystem {
 public:
  void LateUpdate(Engine& app, float) override {
    if (auto text = app.prefs().TakeNotice()) Toast::Show(*text, Toast::kLong);
  }
};

PLAT_SYSTEM(PrefsNoticeSystem, SystemOrder::PrefsNotice);

}  // namespace plat
