#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/input/InputDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

// Every panel of the shipped scenes as a player sees it, on the screen shapes
// the game fills (4:3, 16:9, 21:9, and 21:9 with a phone's notch and home bar
// insets): each box in it and each text's drawn lines lie inside the panel's
// frame (its art less the wooden border), and the panel inside the part of
// the screen no notch hides. Corner buttons that sit on the border by design,
// the dimming behind a panel and the banners over the result panel are named
// exceptions; their contents are still checked. The run's HUD on the same
// screens: inside that part of the screen, its groups clear of each other.
namespace {

using plat::Rect;
using plat::SceneObject;

constexpr float kBorder = 24;  // the frame art's wooden edge, reference pixels

struct Panel {
  const char* scene;
  const char* name;
  const char* frame;
  // Object paths shown (and scaled to 1) before the check; the first is the panel.
  std::vector<const char*> show;
  std::vector<const char*> hide;
};

// (A page's "Plate" is the panel's art again, over its first page.)
const std::set<std::string> kOnTheBorder = {"Dim", "BackButton", "ShopButton", "Close", "Back", "LoseGame",
                                            "WinGame", "Header", "Title", "Plate"};

Rect Inset(Rect r, float d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

bool Inside(const Rect& in, const Rect& frame) {
  const float e = 0.5f;
  return in.x >= frame.x - e && in.y >= frame.y - e && in.x + in.w <= frame.x + frame.w + e &&
         in.y + in.h <= frame.y + frame.h + e;
}

// Where a text's lines are drawn in its box, by its alignment.
Rect TextExtent(const plat::UIText& t, Rect box, float scale) {
  plat::Font* font = t.resolvedFont();
  if (!font || t.text.empty()) return {box.x + box.w / 2, box.y + box.h / 2, 0, 0};
  // As drawn: in the language, wrapped where the layout wraps, shrunk to fit its box.
  const plat::UIText::Fitted fit = t.FitIn(box.w, box.h, scale);
  const int px = std::max(1, fit.px);
  std::vector<std::string> lines;
  std::stringstream in(fit.text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  float w = 0;
  for (const std::string& l : lines) w = std::max(w, font->Measure(l, px).x);
  const float h = float(font->LineHeight(px)) * float(lines.size());
  float x = box.x + (box.w - w) / 2, y = box.y + (box.h - h) / 2;
  if (t.align == "left") x = box.x;
  if (t.align == "right") x = box.x + box.w - w;
  if (t.valign == "top") y = box.y;
  if (t.valign == "bottom") y = box.y + box.h - h;
  return {x, y, w, h};
}

std::string Describe(const Rect& r) {
  std::ostringstream o;
  o << "(" << r.x << ", " << r.y << ") " << r.w << "x" << r.h;
  return o.str();
}

struct ScreenShape {
  const char* name;
  int w, h;
  plat::ScreenInsets insets;
  bool roomy = false;  // the layout for thumbs and larger text (plat::Roomy)
};
const ScreenShape kScreens[] = {
    {"4:3", 1920, 1440, {}},
    {"16:9", 1920, 1080, {}},
    {"21:9", 2520, 1080, {}},
    // A phone held sideways: the notch on the left, rounded corners right, the home bar below.
    {"21:9 with a notch", 2520, 1080, {132, 0, 96, 56}},
    // The roomy layout on a tablet, a phone with its notch, and a desktop with larger text.
    {"4:3, roomy", 1920, 1440, {}, true},
    {"19.5:9 with a notch, roomy", 2340, 1080, {132, 0, 96, 56}, true},
    {"16:9, roomy", 1920, 1080, {}, true},
};

// The screen less its insets, in screen pixels.
Rect SafeRect(const ScreenShape& s) {
  return {s.insets.left, s.insets.top, float(s.w) - s.insets.left - s.insets.right,
          float(s.h) - s.insets.top - s.insets.bottom};
}

std::unique_ptr<plat::App> Open(const ScreenShape& s, const char* scene) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
  o.windowWidth = s.w;
  o.windowHeight = s.h;
  o.sizeGiven = true;
  o.roomy = s.roomy;
  auto app = std::make_unique<plat::App>(o);
  plat::Screen::SetSafeInsets(s.insets);
  EXPECT_TRUE(app->LoadScene(scene)) << scene;
  return app;
}

void CheckPanel(plat::App& app, const Panel& p, const Rect& safe) {
  SCOPED_TRACE(p.name);
  plat::World& world = app.world();
  for (const char* path : p.show) {
    SceneObject* o = world.FindPath(path);
    ASSERT_NE(o, nullptr) << path;
    for (SceneObject* up = o; up; up = up->parent()) up->SetActive(true);
    if (o->localScale().x == 0) o->SetLocalScale({1, 1, 1});
  }
  for (const char* path : p.hide)
    if (SceneObject* o = world.FindPath(path)) o->SetActive(false);
  app.StepFrames(2);  // texts that fill themselves in (key hints, counts) do so
  const plat::Vec2 screen = plat::ui::CurrentScreen();
  auto frameOf = plat::ui::FrameOf(world.FindPath(p.frame), screen);
  ASSERT_TRUE(frameOf.has_value()) << p.frame;
  const float scale = frameOf->pixelScale();
  const Rect frame = Inset(frameOf->ScreenRect(), kBorder * scale);
  EXPECT_TRUE(Inside(frameOf->ScreenRect(), safe)) << p.frame << " " << Describe(frameOf->ScreenRect())
                                                   << " leaves the screen " << Describe(safe);
  SceneObject* root = world.FindPath(p.show[0]);
  int checked = 0;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    if (!o->activeInHierarchy() || !plat::ui::InLayout(o)) return;
    const std::string path = o->Path();
    auto f = plat::ui::FrameOf(o, screen);
    // Only what draws: a layout box of its own shows nothing.
    const bool draws = o->Get<plat::UIImage>() || o->Get<plat::UIText>();
    if (f && draws && !kOnTheBorder.count(o->name()) && path != p.frame) {
      const Rect box = f->ScreenRect();
      if (box.w > 0 && box.h > 0) {
        EXPECT_TRUE(Inside(box, frame)) << path << " box " << Describe(box) << " leaves " << Describe(frame);
        ++checked;
      }
      if (auto* t = o->Get<plat::UIText>(); t && !t->text.empty()) {
        const Rect lines = TextExtent(*t, box, f->pixelScale());
        EXPECT_TRUE(Inside(lines, frame)) << path << " text \"" << t->text << "\" " << Describe(lines) << " leaves "
                                          << Describe(frame);
      }
    }
    for (SceneObject* c : o->children()) walk(c);
  };
  walk(root);
  EXPECT_GT(checked, 3) << "nothing of the panel was looked at";
}

const Panel kPanels[] = {
    {"Mainmenu", "level selector", "Canvas/LevelSelector/Content/Panel",
     {"Canvas/LevelSelector", "Canvas/LevelSelector/Content"}, {}},
    {"Mainmenu", "map selector, every record shown", "Canvas/MapSelector/Content/Panel",
     {"Canvas/MapSelector", "Canvas/MapSelector/Content/Map0/Info", "Canvas/MapSelector/Content/Map4/Info",
      "Canvas/MapSelector/Content/Map5/Info", "Canvas/MapSelector/Content/Map9/Info",
      "Canvas/MapSelector/Content/BoardButton"},
     {}},
    // The selector's online board over the tiles (its rows' boxes; their texts come from the server).
    // Named twice: the selector, shown, closes its board, which the second shows again.
    {"Mainmenu", "map selector, online board", "Canvas/MapSelector/Content/Board/Panel",
     {"Canvas/MapSelector/Content/Board", "Canvas/MapSelector/Content/Board"},
     {}},
    {"Mainmenu", "shop, skins", "Canvas/Shop/Content/Panel", {"Canvas/Shop"}, {}},
    {"Mainmenu", "shop, power-ups", "Canvas/Shop/Content/Panel", {"Canvas/Shop", "Canvas/Shop/Content/PowerUps"},
     {"Canvas/Shop/Content/Bunnies"}},
    {"Mainmenu", "settings", "Settings/Panel/Plate", {"Settings/Panel"}, {}},
    // In the roomy layout the key grid is a page of its own (in the default one, part of the first).
    {"Mainmenu", "settings, keys", "Settings/Panel/Plate", {"Settings/Panel", "Settings/Panel/KeyGrid"}, {}},
    {"Mainmenu", "settings, assist", "Settings/Panel/Plate", {"Settings/Panel", "Settings/Panel/Assist"}, {}},
    {"Mainmenu", "settings, online", "Settings/Panel/Plate", {"Settings/Panel", "Settings/Panel/Online"}, {}},
    {"Gameplay", "pause", "GameManager/PausePanel/Panel", {"GameManager/PausePanel"}, {}},
    {"Gameplay", "help", "GameManager/Help/Panel", {"GameManager/Help"}, {}},
    {"Gameplay", "shop over a run", "GameManager/Shop/Content/Panel",
     {"GameManager/Shop", "GameManager/Shop/Content/PowerUps"}, {"GameManager/Shop/Content/Bunnies"}},
    {"Gameplay", "game over, no respawn", "Canvas/FinishGame/Panel",
     {"Canvas/FinishGame", "Canvas/FinishGame/LoseGame", "Canvas/FinishGame/LoseButtons",
      "Canvas/FinishGame/LoseButtons/ShopHint"},
     {"Canvas/FinishGame/Score", "Canvas/FinishGame/Achivement", "Canvas/FinishGame/LoseGame/Hint"}},
    {"Gameplay", "finish", "Canvas/FinishGame/Panel",
     {"Canvas/FinishGame", "Canvas/FinishGame/WinGame", "Canvas/FinishGame/WinButtons", "Canvas/FinishGame/Score",
      "Canvas/FinishGame/Achivement", "Canvas/FinishGame/Score/NewBest"},
     {}},
};

TEST(PanelFramesTest, EveryTextAndBoxStaysInsideItsPanel) {
  for (const ScreenShape& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    // The panels' words for touch are other words: on the narrowest and the
    // most cut-into screens they must fit too.
    const bool touch = screen.h == 1440 || screen.insets.left > 0;
    plat::InputDevice::Reset(touch ? plat::InputKind::Touch : plat::InputKind::Keys);
    for (const Panel& p : kPanels) {
      auto app = Open(screen, p.scene);
      // The run's start animation holds the pause panel down for its 2 s.
      app->StepFrames(std::string(p.scene) == "Gameplay" ? 135 : 2);
      // The help panel waits below the screen until its enter animation.
      if (SceneObject* help = app->world().FindPath("GameManager/Help/Panel")) help->SetLocalPosition({0, 0, 0});
      CheckPanel(*app, p, SafeRect(screen));
    }
  }
  plat::InputDevice::Reset(plat::InputKind::Keys);
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The boxes a HUD group draws something in: images that show (a clear hit
// area around a run button does not) and texts' drawn lines.
std::vector<Rect> DrawnBoxes(SceneObject* group, plat::Vec2 screen) {
  std::vector<Rect> out;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    if (!o->activeInHierarchy() || !plat::ui::InLayout(o)) return;
    if (auto f = plat::ui::FrameOf(o, screen)) {
      const Rect r = f->ScreenRect();
      auto* img = o->Get<plat::UIImage>();
      if (img && img->enabled() && img->color.a > 0 && r.w > 0 && r.h > 0) out.push_back(r);
      if (auto* t = o->Get<plat::UIText>(); t && t->enabled() && !t->text.empty())
        out.push_back(TextExtent(*t, r, f->pixelScale()));
    }
    for (SceneObject* c : o->children()) walk(c);
  };
  walk(group);
  return out;
}

TEST(PanelFramesTest, TheHudStaysOnScreenAndItsGroupsApart) {
  const char* groups[] = {"Canvas/Road", "Canvas/RunClock", "Canvas/Status", "Canvas/Cups", "Canvas/SprintButton",
                          "Canvas/JumpButton"};
  for (const ScreenShape& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    auto app = Open(screen, "Gameplay");
    app->StepFrames(135);
    const plat::Vec2 size = plat::ui::CurrentScreen();
    ASSERT_EQ(size.x, float(screen.w));
    ASSERT_EQ(size.y, float(screen.h));
    std::vector<std::vector<Rect>> boxes;
    for (const char* path : groups) {
      SceneObject* g = app->world().FindPath(path);
      ASSERT_NE(g, nullptr) << path;
      boxes.push_back(DrawnBoxes(g, size));
      EXPECT_FALSE(boxes.back().empty()) << path << " draws nothing";
      for (const Rect& r : boxes.back())
        EXPECT_TRUE(Inside(r, SafeRect(screen))) << path << " " << Describe(r) << " leaves the screen "
                                                 << Describe(SafeRect(screen));
    }
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        for (const Rect& a : boxes[i])
          for (const Rect& b : boxes[j])
            EXPECT_FALSE(Overlap(a, b)) << groups[i] << " " << Describe(a) << " overlaps " << groups[j] << " "
                                        << Describe(b);
  }
}

}  // namespace
