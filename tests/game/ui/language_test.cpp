#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/data/Language.h"
#include "game/data/RunRecords.h"
#include "game/data/SaveKeys.h"
#include "game/services/Controls.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/text/Catalog.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Catalog;

constexpr float kLeast = 0.8f;

// Every text of the menu and the gameplay scene (panels, HUD, settings, the
// assist page, help, the shop), shown or not, in every language, at the
// design size: a text too big for its box is drawn smaller to fit, and none
// may need to shrink below 80 % of its size to get there.
TEST(Languages, EveryTextFitsItsBoxInEveryLanguage) {
  for (const auto& lang : Catalog::Languages()) {
    for (const char* scene : {"Mainmenu", "Gameplay"}) {
      SCOPED_TRACE(std::string(lang.code) + " " + scene);
      plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
      o.windowWidth = 1920;
      o.windowHeight = 1080;
      o.sizeGiven = true;
      auto app = std::make_unique<plat::App>(o);
      app->prefs().Write(SaveKeys::kLanguage, int(&lang - &Catalog::Languages()[0]) + 1);
      ASSERT_TRUE(app->LoadScene(scene));
      app->StepFrames(2);
      ASSERT_EQ(Catalog::language(), lang.code);
      int checked = 0;
      app->world().ForEach<plat::UIText>([&](plat::UIText& t) {
        if (t.text.empty()) return;
        auto frame = plat::ui::FrameOf(t.object(), plat::ui::CurrentScreen());
        if (!frame) return;
        const plat::Rect box = frame->ScreenRect();
        // As drawn: translated, the bound keys filled in.
        const std::string shown = Controls::Hint(plat::Tr(t.text));
        plat::Font* font = t.resolvedFont();
        ASSERT_NE(font, nullptr);
        if (box.w <= 0 || box.h <= 0) return;  // sized by its parent's layout when shown
        ++checked;
        const float fit = plat::UIText::FitScale(font, shown, t.fontSize, box.w, box.h);
        EXPECT_GE(fit, kLeast) << t.object()->Path() << ": \"" << shown << "\" needs " << fit << " to fit "
                               << box.w << " x " << box.h;
      });
      EXPECT_GT(checked, 40);
    }
  }
}

// The player's choice stands over the system's; until there is one, LANG decides.
TEST(Languages, TheStoredChoiceElseTheSystemsAndTheSettingsCycle) {
  const char* keep = std::getenv("LANG");
  const std::string saved = keep ? keep : "";
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  Language::Apply();
  EXPECT_EQ(Catalog::language(), "de");
  EXPECT_EQ(RunRecords::ClockText(65.4321), "01:05,43") << "times in the language's form";
  app->prefs().Write(SaveKeys::kLanguage, 6);
  Language::Apply();
  EXPECT_EQ(Catalog::language(), "vi");
  Language::Next();
  EXPECT_EQ(Catalog::language(), "en") << "after the last, the first";
  EXPECT_EQ(app->prefs().Read(SaveKeys::kLanguage), 1);
  app->prefs().Write(SaveKeys::kLanguage, 99);
  plat::Log::ClearCapture();
  Language::Apply();
  EXPECT_EQ(Catalog::language(), "de");
  EXPECT_TRUE(plat::Log::Contains("Stored language 99 is none of ours; using the system's"));
  if (keep) setenv("LANG", saved.c_str(), 1);
  else unsetenv("LANG");
}

}  // namespace
