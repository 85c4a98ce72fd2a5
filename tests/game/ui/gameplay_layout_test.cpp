#include <gtest/gtest.h>

#include <map>

#include "game/ui/UIManager.h"
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHoldButton.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRect.h"
#include "tests/support/TestApp.h"

// The shipped gameplay scene on screens of several shapes: where its HUD ends
// up once the HUD controller has placed it, and whether its buttons can be hit.
namespace {

using plat::Rect;
using plat::SceneObject;

std::unique_ptr<plat::App> OpenGameplay(int w, int h, bool roomy = false) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
  o.windowWidth = w;
  o.windowHeight = h;
  o.sizeGiven = true;
  o.roomy = roomy;
  auto app = std::make_unique<plat::App>(o);
  EXPECT_TRUE(app->LoadScene("Gameplay"));
  app->StepFrames(2);
  return app;
}

Rect ScreenRectOf(SceneObject* o) {
  auto f = plat::ui::FrameOf(o, plat::ui::CurrentScreen());
  EXPECT_TRUE(f.has_value()) << (o ? o->Path() : "null");
  return f ? f->ScreenRect() : Rect{};
}

// The top-left group hangs from W/30, H/20 and the cups from W - W/40, H/6
// (screen pixels from the top left), whatever the screen's shape: the canvas
// must line up with the camera for the controller's world points to land there.
TEST(GameplayLayoutTest, CornerGroupsSitAtTheAnchorsOnEveryScreenShape) {
  const std::pair<int, int> screens[] = {{1920, 1080}, {1280, 720}, {2340, 1080}, {1600, 1200}};
  for (auto [w, h] : screens) {
    auto app = OpenGameplay(w, h);
    UIManager* hud = UIManager::_uiManager;
    ASSERT_NE(hud, nullptr);
    const float scale = h / 1080.0f;  // the anchors are integer divisions: allow a reference pixel
    Rect status = ScreenRectOf(hud->statusParent);
    EXPECT_NEAR(status.x, w / 30, scale + 0.5f) << w << "x" << h;
    EXPECT_NEAR(status.y, h / 20, scale + 0.5f) << w << "x" << h;
    Rect cups = ScreenRectOf(hud->cupsParent);
    EXPECT_NEAR(cups.x + cups.w, w - w / 40, scale + 0.5f) << w << "x" << h;
    EXPECT_NEAR(cups.y, h / 6, scale + 0.5f) << w << "x" << h;
  }
}

// The background is sized to the view once at start, by a rule that keeps its
// quad's shape tied to the screen's: it must still cover the whole view on the
// widest phones held sideways, and while the camera follows the run.
TEST(GameplayLayoutTest, BackgroundCoversTheViewOnEveryPhoneShape) {
  const std::pair<int, int> screens[] = {{1920, 1080}, {2340, 1080}, {2520, 1080}, {1280, 800}, {1920, 1440}};
  for (auto [w, h] : screens) {
    auto app = OpenGameplay(w, h);
    SceneObject* bg = app->world().FindPath("Main Camera/Background");
    ASSERT_NE(bg, nullptr);
    auto* sr = bg->Get<plat::SpriteRenderer>();
    plat::Camera* cam = plat::Camera::Main();
    ASSERT_TRUE(sr && cam);
    for (int step = 0; step < 2; ++step) {
      Rect r;
      ASSERT_TRUE(sr->WorldBounds(r));
      plat::Vec3 c = cam->object()->position();
      float hh = cam->viewHalfHeight(), hw = hh * cam->aspect();
      EXPECT_LE(r.x, c.x - hw) << w << "x" << h;
      EXPECT_GE(r.x + r.w, c.x + hw) << w << "x" << h;
      EXPECT_LE(r.y, c.y - hh) << w << "x" << h;
      EXPECT_GE(r.y + r.h, c.y + hh) << w << "x" << h;
      app->StepFrames(120);  // two seconds on, wherever the camera has gone
    }
  }
}

// The menu's tall backdrop is drawn for 16:9; on the widest and the tallest
// screens it grows to cover the view, at the title and slid up behind the
// selectors, and again after the screen changes shape.
TEST(GameplayLayoutTest, MenuBackdropCoversTheViewOnEveryShape) {
  const std::pair<int, int> screens[] = {{1920, 1080}, {2520, 1080}, {1920, 1440}};
  for (auto [w, h] : screens) {
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
    o.windowWidth = w;
    o.windowHeight = h;
    o.sizeGiven = true;
    plat::App app(o);
    ASSERT_TRUE(app.LoadScene("Mainmenu"));
    app.StepFrames(2);
    SceneObject* back = app.world().FindPath("Background");
    SceneObject* art = app.world().FindPath("Background/Art");
    plat::Camera* cam = plat::Camera::Main();
    ASSERT_TRUE(back && art && art->Get<plat::SpriteRenderer>() && cam);
    for (float y : {back->position().y, -back->position().y}) {  // the title, then slid the other way
      back->SetPosition({back->position().x, y, back->position().z});
      Rect r, v = cam->ViewRect();
      ASSERT_TRUE(art->Get<plat::SpriteRenderer>()->WorldBounds(r));
      EXPECT_LE(r.x, v.x) << w << "x" << h << " at " << y;
      EXPECT_GE(r.x + r.w, v.x + v.w) << w << "x" << h << " at " << y;
      EXPECT_LE(r.y, v.y) << w << "x" << h << " at " << y;
      EXPECT_GE(r.y + r.h, v.y + v.h) << w << "x" << h << " at " << y;
    }
  }
}

// Bar positions count from the bar's left end (x 0) to its right end
// (distanceVirtual): the marker's centre must meet those ends on screen.
TEST(GameplayLayoutTest, ProgressMarkerSpansTheBarFromEndToEnd) {
  auto app = OpenGameplay(1920, 1080);
  UIManager* hud = UIManager::_uiManager;
  ASSERT_NE(hud, nullptr);
  Rect bar = ScreenRectOf(hud->roadStatus);
  float start = hud->virtualStartPoint->localPosition().x, end = hud->virtualEndPoint->localPosition().x;
  EXPECT_EQ(start, 0.0f);
  for (auto [x, screenX] : {std::pair{start, bar.x}, std::pair{end, bar.x + bar.w}}) {
    hud->redPoint->SetLocalPosition({x, hud->redPoint->localPosition().y, 0});
    Rect m = ScreenRectOf(hud->redPoint);
    EXPECT_NEAR(m.x + m.w / 2, screenX, 0.5f) << "bar x " << x;
    EXPECT_NEAR(m.y + m.h / 2, bar.y + bar.h / 2, 3.0f) << "bar x " << x;
  }
}

// The default layout: 9 mm on a 320 dpi phone held sideways, where one
// design pixel is one screen pixel.
constexpr float kMinTouchPixels = 9.0f / 25.4f * 320.0f;
// The roomy one (phones, larger text) on a phone held sideways, 844x390 CSS
// px, whose screen is 2340x1080: a screen pixel is 0.361 CSS px, so 44 CSS px
// is 122 and 8 CSS px 22.
constexpr float kRoomyTouchPixels = 44 / (390.0f / 1080);
constexpr float kRoomyGapPixels = 8 / (390.0f / 1080);

// How far apart two rects are: the larger of the gaps along x and along y
// (negative when they overlap).
float Gap(const Rect& a, const Rect& b) {
  const float gx = std::max(b.x - (a.x + a.w), a.x - (b.x + b.w));
  const float gy = std::max(b.y - (a.y + a.h), a.y - (b.y + b.h));
  return std::max(gx, gy);
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Buttons shown together (the HUD, each panel, each button group) are big
// enough for a thumb, lie on the screen and do not cover one another; in the
// roomy layout on a phone they are 44 CSS px or more and 8 CSS px apart.
TEST(GameplayLayoutTest, ButtonsShownTogetherAreComfortableAndApart) {
  struct Layout {
    bool roomy;
    int w, h;
    float least, gap;
  };
  for (const Layout& layout : {Layout{false, 1920, 1080, kMinTouchPixels, 0},
                               Layout{true, 2340, 1080, kRoomyTouchPixels, kRoomyGapPixels}}) {
    SCOPED_TRACE(layout.roomy ? "roomy, 2340x1080" : "default, 1920x1080");
    auto app = OpenGameplay(layout.w, layout.h, layout.roomy);
    // The help panel waits below the screen until its enter animation brings it to 0.
    SceneObject* help = app->world().FindPath("GameManager/Help/Panel");
    ASSERT_NE(help, nullptr);
    help->SetLocalPosition({0, 0, 0});
    // Everything a player can see at one time is under one of these.
    std::vector<std::string> layers = {
        "GameManager/PausePanel", "Canvas/FinishGame/WinButtons", "Canvas/FinishGame/LoseButtons",
        "GameManager/Help", "Canvas/Cups/Settings/Options", "Settings/Panel",
        // The settings panel's assist page lies over its first page.
        "Settings/Panel/Assist",
        // So does its online page.
        "Settings/Panel/Online",
        // The shop's frame, then each of its two tabs' contents.
        "GameManager/Shop", "GameManager/Shop/Content/Bunnies", "GameManager/Shop/Content/PowerUps"};
    // The roomy layout gives the key grid a page of its own.
    if (layout.roomy) layers.push_back("Settings/Panel/KeyGrid");
    std::map<std::string, std::vector<std::pair<std::string, Rect>>> shown;
    int buttons = 0;
    app->world().ForEach<plat::UIButton>([&](plat::UIButton& b) {
      SceneObject* o = b.object();
      if (!plat::ui::InLayout(o)) return;
      std::string path = o->Path(), layer = "HUD";
      for (const std::string& l : layers)
        if (path.rfind(l + "/", 0) == 0) layer = l;
      Rect r = ScreenRectOf(o);
      EXPECT_GE(r.w, layout.least) << path;
      EXPECT_GE(r.h, layout.least) << path;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= layout.w && r.y + r.h <= layout.h) << path;
      shown[layer].push_back({path, r});
      ++buttons;
    });
    // HUD: 3 power-ups, pause, settings (+ run controls when present);
    // pause panel 5; win and lose 3 each; help close; drop-down 4; the
    // settings panel 34 and its assist page 8 and online page 4; the shop 2 tabs, back, 5 skins, 4 power-ups.
    EXPECT_GE(buttons, 5 + 5 + 3 + 3 + 1 + 4 + 34 + 8 + 4 + 12);
    auto apart = [&](const std::string& a, const Rect& ra, const std::string& b, const Rect& rb) {
      if (layout.gap > 0)
        EXPECT_GE(Gap(ra, rb), layout.gap) << a << " is too close to " << b;
      else
        EXPECT_FALSE(Overlap(ra, rb)) << a << " covers " << b;
    };
    for (auto& [layer, list] : shown)
      for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) apart(list[i].first, list[i].second, list[j].first, list[j].second);
    // Each shop tab's contents stand with the shop's tabs and back button.
    for (const char* tab : {"GameManager/Shop/Content/Bunnies", "GameManager/Shop/Content/PowerUps"})
      for (auto& [a, ra] : shown[tab])
        for (auto& [b, rb] : shown["GameManager/Shop"]) apart(a, ra, b, rb);
    // The open drop-down hangs over the running HUD: it must leave its buttons
    // and the run controls' touch areas free.
    std::vector<std::pair<std::string, Rect>> hud = shown["HUD"];
    app->world().ForEach<plat::UIHoldButton>(
        [&](plat::UIHoldButton& b) { hud.push_back({b.object()->Path(), ScreenRectOf(b.object())}); });
    for (auto& [path, r] : shown["Canvas/Cups/Settings/Options"])
      for (auto& [hudPath, hr] : hud) apart(path, r, hudPath, hr);
  }
}

}  // namespace
