#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

// Every panel of the shipped scenes as a player sees it, at 1920x1080: each
// box in it and each text's drawn lines lie inside the panel's frame (its
// art less the wooden border). Corner buttons that sit on the border by
// design, the dimming behind a panel and the banners over the result panel
// are named exceptions; their contents are still checked.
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

const std::set<std::string> kOnTheBorder = {"Dim", "BackButton", "ShopButton", "Close", "LoseGame", "WinGame",
                                            "Header", "Title"};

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
  const int px = std::max(1, int(std::lround(float(t.fontSize) * scale)));
  std::vector<std::string> lines;
  std::stringstream in(t.text);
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

void CheckPanel(plat::App& app, const Panel& p) {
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
  SceneObject* root = world.FindPath(p.show[0]);
  int checked = 0;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    if (!o->activeInHierarchy()) return;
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
  for (const Panel& p : kPanels) {
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
    o.windowWidth = 1920;
    o.windowHeight = 1080;
    o.sizeGiven = true;
    plat::App app(o);
    ASSERT_TRUE(app.LoadScene(p.scene)) << p.scene;
    // The run's start animation holds the pause panel down for its 2 s.
    app.StepFrames(std::string(p.scene) == "Gameplay" ? 135 : 2);
    // The help panel waits below the screen until its enter animation.
    if (SceneObject* help = app.world().FindPath("GameManager/Help/Panel")) help->SetLocalPosition({0, 0, 0});
    CheckPanel(app, p);
  }
}

}  // namespace
