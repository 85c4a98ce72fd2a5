/*
 * A press on the object only shows a toast naming hideBanner.
 */
#include "game/services/clickToHideBanner.h"

#include "platform/ui/Toast.h"

void clickToHideBanner::OnPointerPress() { plat::Toast::Show("You've just clicked hideBanner", 0); }

PLAT_REGISTER(clickToHideBanner);
