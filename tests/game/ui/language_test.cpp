#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/Language.h"
#include "game/data/RunRecords.h"
#include "game/data/SaveKeys.h"
#include "game/services/Controls.h"
#include "platform/ads/AdsSystem.h"
#include "platform/core/Log.h"
#include "platform/input/InputDevice.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/scene/Assets.h"
#include "platform/text/Catalog.h"
#include "platform/text/PoFile.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Catalog;

constexpr float kLeast = 0.8f;

// Every text of the two scenes' panels (title, selectors, settings and its
// assist page, help, the shop), shown or not, in every language, at the
// design size: a text too big for its box is drawn smaller to fit, and none
// may need to shrink below 80 % of its size to get there. With larger text
// on, the texts are drawn at least 1.25 times as large in the roomy layout
// (the one a phone uses), which makes room for them: the same rule holds.
// Touch in hand, the hints speak of the on-screen buttons: those words fit too.
TEST(Languages, EveryTextFitsItsBoxInEveryLanguage) {
  for (const bool touch : {false, true})
  for (const bool larger : {false, true})
    for (const auto& lang : Catalog::Languages()) {
      for (const char* scene : {"Mainmenu", "Gameplay"}) {
        SCOPED_TRACE(std::string(lang.code) + " " + scene + (larger ? ", larger text" : "") + (touch ? ", touch" : ""));
        plat::InputDevice::Reset(touch ? plat::InputKind::Touch : plat::InputKind::Keys);
        plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
        o.windowWidth = 1920;
        o.windowHeight = 1080;
        o.sizeGiven = true;
        auto app = std::make_unique<plat::App>(o);
        app->prefs().Write(SaveKeys::kLanguage, int(&lang - &Catalog::Languages()[0]) + 1);
        if (larger) app->prefs().Write(SaveKeys::kLargerText, 1);
        ASSERT_TRUE(app->LoadScene(scene));
        app->StepFrames(2);
        ASSERT_EQ(Catalog::language(), lang.code);
        ASSERT_EQ(plat::Roomy::On(), larger);
        int checked = 0;
        app->world().ForEach<plat::UIText>([&](plat::UIText& t) {
          if (t.text.empty() || !plat::ui::InLayout(t.object())) return;
          auto frame = plat::ui::FrameOf(t.object(), plat::ui::CurrentScreen());
          if (!frame) return;
          const plat::Rect box = frame->ScreenRect();
          if (box.w <= 0 || box.h <= 0) return;  // sized by its parent's layout when shown
          ++checked;
          // As drawn: translated, the bound keys filled in, wrapped where the layout wraps.
          const plat::UIText::Fitted fit = t.FitText(Controls::Hint(t.Shown()), box.w, box.h, frame->pixelScale());
          const float share = fit.share;
          EXPECT_GE(share, kLeast) << t.object()->Path() << ": \"" << fit.text << "\" needs " << share << " to fit "
                                   << box.w << " x " << box.h;
          // ... and never drawn under 12 CSS px on a phone held sideways (a
          // reference pixel is 0.361 CSS px there), even where it had to shrink.
          if (larger) EXPECT_GE(float(fit.fullPx) * share, 12 / (390.0f / 1080)) << t.object()->Path() << ": \"" << fit.text << "\"";
        });
        EXPECT_GT(checked, 40);
      }
    }
  plat::InputDevice::Reset(plat::InputKind::Keys);
}

// A toast is one line along the bottom: every one-line text of the game (a
// refusal, a notice, a key's name) fits it in every language on the widest
// and the narrowest screen, its placeholders filled with long words; a line
// too long is drawn smaller, and none may need less than 80 % of its size.
TEST(Languages, EveryOneLineTextFitsTheToastInEveryLanguage) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  plat::Font* font = plat::AssetLibrary::Get().Load<plat::Font>("DejaVuSans-Bold");
  ASSERT_NE(font, nullptr);
  std::ifstream in(std::string(MD_SOURCE_ASSETS) + "/locale/messages.pot", std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  const plat::PoFile pot = plat::ParsePo(body.str());
  ASSERT_GT(pot.messages.size(), 100u);
  // The page's own words are laid out by the browser, which wraps them: each
  // message's "#:" line says where it comes from.
  std::vector<bool> pageOnly;
  std::stringstream lines(body.str());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("#: ", 0) == 0) {
      std::stringstream refs(line.substr(3));
      bool page = true;
      for (std::string ref; refs >> ref;) page = page && ref.rfind("web/", 0) == 0;
      pageOnly.push_back(page);
    }
  ASSERT_EQ(pageOnly.size(), pot.messages.size());
  int checked = 0;
  // The roomy layout (larger text, a phone) draws the toast 1.25 times as large.
  for (const bool roomy : {false, true})
  for (const auto& lang : Catalog::Languages()) {
    SCOPED_TRACE(std::string(lang.code) + (roomy ? ", roomy" : ""));
    plat::Roomy::Lock(roomy ? 1 : 0);
    ASSERT_TRUE(Catalog::Use(lang.code));
    // Placeholders take key caps, action names and small numbers: the widest key cap
    // stands for them all.
    std::string widest = "99999";
    for (const char* word : {"Escape", "Space", "Return", "Backspace", "Left", "Right", "Down", "Shift"})
      if (font->Measure(Catalog::Translate(word), 40).x > font->Measure(widest, 40).x) widest = Catalog::Translate(word);
    const std::vector<std::string> longWords(4, widest);
    for (size_t i = 0; i < pot.messages.size(); ++i) {
      const plat::PoMessage& m = pot.messages[i];
      if (pageOnly[i] || m.id.find('\n') != std::string::npos) continue;
      const std::string shown = plat::FormatText(Catalog::Translate(m.id), longWords);
      for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1440, 1080}, std::pair{2520, 1080}}) {
        const auto layout = plat::AdsSystem::LayToast(font, shown, w, h);
        ++checked;
        EXPECT_GE(layout.fit, kLeast) << w << "x" << h << ": \"" << shown << "\" needs " << layout.fit;
      }
    }
  }
  EXPECT_GT(checked, 1200);
  plat::Roomy::Lock(-1);
  // And the one the player is shown is drawn at that size.
  plat::Toast::Show(plat::Message("{0} more carrots needed").Number(12), plat::Toast::kShort);
  EXPECT_EQ(plat::AdsSystem::LayToast(font, plat::Toast::shown(), 1920, 1080).size,
            plat::AdsSystem::LayToast(font, plat::Toast::shown(), 1920, 1080).fullSize);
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
  EXPECT_EQ(Catalog::Shown(RunRecords::ClockText(65.4321)), "01:05,43") << "times in the language's form";
  Controls::Bind(Controls::Jump, 0, plat::Key::Space);
  EXPECT_EQ(Controls::Hint("{Jump}"), "Leertaste") << "worded key caps in the language";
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
