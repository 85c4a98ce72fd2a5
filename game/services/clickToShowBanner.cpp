/*
 * A press on the object only shows a toast naming showBanner.
 */
#include "game/services/clickToShowBanner.h"

#include "platform/ui/Toast.h"

void clickToShowBanner::OnPointerPress() { plat::Toast::Show("You've just clicked showBanner", 0); }

PLAT_REGISTER(clickToShowBanner);
