#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/Gui.h"
#include "platform/render/Painter.h"
#include "platform/render/SdlRender.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Color;
using plat::Rect;
using plat::Vec3;

// Draws a two-row texture (red over green) upright and mirrored vertically
// during the GUI pass.
class GuiProbe : public plat::Component {
 public:
  plat::Texture* tex = nullptr;
  void OnGui() override {
    plat::Gui::DrawTexture(Rect{1600, 800, 50, 100}, tex, Rect{0, 0, 1, 1});
    plat::Gui::DrawTexture(Rect{1700, 900, 50, -100}, tex, Rect{0, 0, 1, 1});
  }
};
PLAT_REGISTER(GuiProbe);

// Places one glyph with its pen at (100, kBaseline), the way a textured label does.
class GlyphProbe : public plat::Component {
 public:
  static constexpr float kBaseline = 500;
  plat::GlyphFont* font = nullptr;
  int code = 'A';
  void OnGui() override {
    plat::GlyphInfo g;
    if (!font->GetCharacterInfo(code, g)) return;
    plat::Gui::DrawTexture(Rect{100 + g.vert.x, kBaseline - g.vert.y, g.vert.w, -g.vert.h},
                           font->material()->mainTexture, g.uv);
  }
};
PLAT_REGISTER(GlyphProbe);

std::string TempPng(const char* tag) {
  return (std::filesystem::temp_directory_path() / (std::string("md_render_") + tag + "_" +
                                                    std::to_string(::getpid()) + ".png"))
      .string();
}

// Colour classes are enough: filtering and blending move exact values a little.
bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 0.08f && std::fabs(a.g - b.g) < 0.08f && std::fabs(a.b - b.b) < 0.08f;
}
std::string Text(Color c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f %.2f %.2f)", c.r, c.g, c.b);
  return buf;
}

const Color kBg{0x1a / 255.f, 0x33 / 255.f, 0x66 / 255.f};
const Color kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kYellow{1, 1, 0}, kMagenta{1, 0, 1}, kCyan{0, 1, 1};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { app = mdtest::MakeApp(MD_TEST_DATA "/render"); }
  void TearDown() override {
    for (auto& f : files) std::remove(f.c_str());
  }
  std::unique_ptr<plat::Texture> Shot(const char* tag) {
    std::string path = TempPng(tag);
    files.push_back(path);
    EXPECT_TRUE(app->Screenshot(path));
    auto t = plat::Texture::LoadFile(path);
    EXPECT_TRUE(t);
    return t;
  }
  // Screen pixel of a world point for the 1920x1080 camera at the origin
  // with half-height 5 (108 pixels per unit).
  static Color At(const plat::Texture& t, float wx, float wy) {
    Color c;
    EXPECT_TRUE(t.ReadPixel(int(960 + wx * 108), int(540 - wy * 108), c));
    return c;
  }
  std::unique_ptr<plat::App> app;
  std::vector<std::string> files;
};

TEST_F(RenderTest, HeadlessScreenshotDrawsWorldTextMaterialAndGui) {
  ASSERT_TRUE(app->LoadScene("Shot"));
  // Text in a test pass, left and right aligned in two boxes.
  plat::Font* font = plat::AssetLibrary::Get().Load<plat::Font>("DejaVuSans-Bold");
  ASSERT_TRUE(font);
  int pass = plat::AddDrawPass(50, [font](plat::Painter& p) {
    p.DrawText(font, 48, "Hello", Rect{100, 100, 600, 80}, plat::TextAlign::Left, plat::TextVAlign::Middle, Color{});
    p.DrawText(font, 48, "Hello", Rect{100, 200, 600, 80}, plat::TextAlign::Right, plat::TextVAlign::Middle, Color{});
  });
  std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255};
  auto twoRows = plat::Texture::FromPixels(1, 2, px);
  ASSERT_TRUE(twoRows);
  app->world().CreateObject("Gui")->Add<GuiProbe>()->tex = twoRows.get();

  auto* scroller = app->world().FindPath("Scroller")->Get<plat::SpriteRenderer>();
  ASSERT_TRUE(scroller && scroller->sharedMaterial());
  app->StepFrames(2);

  // The magenta|cyan stripes (MMCC) across x in [-2, 2], shifted by a quarter
  // texture: the same picture for every offset that differs by whole textures.
  for (float offset : {0.25f, -0.75f, 2.25f}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    scroller->sharedMaterial()->SetTextureOffset("_MainTex", plat::Vec2{offset, 0});
    auto shot = Shot("scroll");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 1920);
    ASSERT_EQ(shot->height(), 1080);
    const struct {
      float f;
      Color want;
    } stripes[] = {{0.1f, kMagenta}, {0.3f, kCyan}, {0.6f, kCyan}, {0.9f, kMagenta}};
    for (auto& s : stripes) {
      Color got = At(*shot, -2 + 4 * s.f, -1);
      EXPECT_TRUE(Near(got, s.want)) << "at fraction " << s.f << " got " << Text(got);
    }
  }

  auto shot = Shot("scene");
  ASSERT_TRUE(shot);
  const struct {
    const char* what;
    float x, y;
    Color want;
  } world[] = {
      {"background of the tagged camera", -8.5f, -4.5f, kBg},
      {"sortingOrder 1 over 0 created later", -5.75f, 3, kRed},
      {"green beyond the overlap", -5.25f, 3, kGreen},
      {"nearer z over farther created later", -2.75f, 3, kGreen},
      {"farther sprite outside the overlap", -3.25f, 3, kRed},
      {"negative x scale mirrors: left half", 0.5f, 3, kYellow},
      {"negative x scale mirrors: right half", 1.5f, 3, kBlue},
      {"rotated 90 degrees: right half goes up", 5, 3.5f, kYellow},
      {"rotated 90 degrees: left half goes down", 5, 2.5f, kBlue},
      {"rotated quad is one unit wide", 5.75f, 3, kBg},
      {"inactive object is not drawn", 0, -4, kBg},
  };
  for (auto& w : world) {
    Color got = At(*shot, w.x, w.y);
    EXPECT_TRUE(Near(got, w.want)) << w.what << ": got " << Text(got);
  }

  // Text: white pixels in the left part of the left box and the right part of
  // the right box, none in the other halves.
  auto whiteIn = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    Color c;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (shot->ReadPixel(x, y, c) && c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) ++n;
    return n;
  };
  EXPECT_GT(whiteIn(100, 400, 100, 180), 200);
  EXPECT_EQ(whiteIn(400, 700, 100, 180), 0);
  EXPECT_EQ(whiteIn(100, 400, 200, 280), 0);
  EXPECT_GT(whiteIn(400, 700, 200, 280), 200);
  EXPECT_EQ(whiteIn(100, 700, 60, 100) + whiteIn(100, 700, 280, 300), 0) << "text escaped its box vertically";

  // GUI: upright red over green; a negative height spans upwards, mirrored.
  Color c;
  ASSERT_TRUE(shot->ReadPixel(1625, 825, c));
  EXPECT_TRUE(Near(c, kRed)) << Text(c);
  ASSERT_TRUE(shot->ReadPixel(1625, 875, c));
  EXPECT_TRUE(Near(c, kGreen)) << Text(c);
  ASSERT_TRUE(shot->ReadPixel(1725, 825, c));
  EXPECT_TRUE(Near(c, kGreen)) << Text(c);
  ASSERT_TRUE(shot->ReadPixel(1725, 875, c));
  EXPECT_TRUE(Near(c, kRed)) << Text(c);

  plat::RemoveDrawPass(pass);
}

TEST_F(RenderTest, GuiDrawingOutsideTheGuiPassLogsAndDrawsNothing) {
  ASSERT_TRUE(app->LoadScene("Shot"));
  auto tex = plat::Texture::FromPixels(1, 1, {255, 255, 255, 255});
  EXPECT_FALSE(plat::Gui::inGuiPass());
  plat::Gui::DrawTexture(Rect{0, 0, 100, 100}, tex.get(), Rect{0, 0, 1, 1});
  EXPECT_FALSE(plat::Log::Captured().empty());
  auto shot = Shot("nogui");
  ASSERT_TRUE(shot);
  Color c;
  ASSERT_TRUE(shot->ReadPixel(50, 50, c));
  EXPECT_TRUE(Near(c, kBg)) << Text(c);
}

TEST_F(RenderTest, ScreenToWorldAndBack) {
  plat::SceneObject* o = app->world().CreateObject("Cam");
  o->SetPosition(Vec3{0, 0, -10});
  auto* cam = o->Add<plat::Camera>();
  cam->halfHeight = 5;
  ASSERT_EQ(cam->pixelWidth(), 1920);
  ASSERT_EQ(cam->pixelHeight(), 1080);
  const struct {
    Vec3 screen, world;
  } cases[] = {
      {{0, 0, 10}, {-8.888889f, -5, 0}},
      {{960, 540, 10}, {0, 0, 0}},
      {{1920, 1080, 10}, {8.888889f, 5, 0}},
      {{1080, 270, 4}, {1.111111f, -2.5f, -6}},
  };
  for (auto& c : cases) {
    Vec3 w = cam->ScreenToWorld(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    EXPECT_NEAR(w.z, c.world.z, 1e-4);
    Vec3 s = cam->WorldToScreen(w);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    EXPECT_NEAR(s.z, c.screen.z, 1e-4);
  }
  // A moved camera shifts the mapping; the view rect follows.
  o->SetPosition(Vec3{3, 1, -10});
  Vec3 w = cam->ScreenToWorld(Vec3{960, 540, 10});
  EXPECT_NEAR(w.x, 3, 1e-5);
  EXPECT_NEAR(w.y, 1, 1e-5);
  Rect v = cam->ViewRect();
  EXPECT_NEAR(v.x, 3 - 8.888889f, 1e-4);
  EXPECT_NEAR(v.y, -4, 1e-5);
  EXPECT_NEAR(v.w, 17.777778f, 1e-4);
  EXPECT_NEAR(v.h, 10, 1e-5);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedOne) {
  auto* a = app->world().CreateObject("A")->Add<plat::Camera>();
  plat::SceneObject* bo = app->world().CreateObject("B");
  auto* b = bo->Add<plat::Camera>();
  EXPECT_EQ(plat::Camera::Main(), a);
  bo->SetTag("MainCamera");
  EXPECT_EQ(plat::Camera::Main(), b);
  bo->SetActive(false);
  EXPECT_EQ(plat::Camera::Main(), a);
}

TEST_F(RenderTest, VisibilityIsGeometricAgainstActiveCameras) {
  plat::SceneObject* co = app->world().CreateObject("Cam");
  co->SetPosition(Vec3{0, 0, -10});
  co->Add<plat::Camera>();
  plat::Sprite* red = plat::AssetLibrary::Get().Load<plat::Sprite>("red");  // 1 x 1 unit, centred
  ASSERT_TRUE(red);
  plat::SceneObject* so = app->world().CreateObject("Carrot");
  auto* sr = so->Add<plat::SpriteRenderer>();
  sr->SetSprite(red);
  // The view spans x in [-8.89, 8.89], y in [-5, 5].
  const struct {
    const char* what;
    Vec3 pos;
    bool visible;
  } cases[] = {
      {"inside", {0, 0, 0}, true},
      {"far outside", {20, 0, 0}, false},
      {"partly over the right edge", {9.2f, 0, 0}, true},
      {"just past the right edge", {9.5f, 0, 0}, false},
      {"partly under the bottom edge", {0, -5.3f, 0}, true},
      {"just under the bottom edge", {0, -5.6f, 0}, false},
  };
  for (auto& c : cases) {
    so->SetPosition(c.pos);
    EXPECT_EQ(sr->isVisible(), c.visible) << c.what;
  }
  // Scale widens the bounds.
  so->SetPosition(Vec3{9.5f, 0, 0});
  so->SetLocalScale(Vec3{2, 2, 1});
  EXPECT_TRUE(sr->isVisible());
  so->SetLocalScale(Vec3{1, 1, 1});
  // Hidden objects and switched-off cameras see nothing.
  so->SetPosition(Vec3{0, 0, 0});
  so->SetActive(false);
  EXPECT_FALSE(sr->isVisible());
  so->SetActive(true);
  co->SetActive(false);
  EXPECT_FALSE(sr->isVisible());
  co->SetActive(true);
  // Bounds kept from the last test follow a moved parent and a new look.
  plat::SceneObject* holder = app->world().CreateObject("Holder");
  so->SetParent(holder, false);
  so->SetLocalPosition(Vec3{0, 0, 0});
  EXPECT_TRUE(sr->isVisible());
  holder->SetPosition(Vec3{20, 0, 0});
  EXPECT_FALSE(sr->isVisible());
  holder->SetPosition(Vec3{0, 0, 0});
  EXPECT_TRUE(sr->isVisible());
  sr->SetSprite(nullptr);
  EXPECT_FALSE(sr->isVisible()) << "nothing to draw";
  sr->SetSprite(red);
  EXPECT_TRUE(sr->isVisible());
}

TEST_F(RenderTest, GlyphFontSuppliesItsCharactersOnly) {
  auto* gf = plat::AssetLibrary::Get().Load<plat::GlyphFont>("Label");
  ASSERT_TRUE(gf);
  ASSERT_TRUE(gf->material() && gf->material()->mainTexture);
  plat::Texture* atlas = gf->material()->mainTexture;
  EXPECT_EQ(gf->size(), 32);

  plat::GlyphInfo a;
  ASSERT_TRUE(gf->GetCharacterInfo('A', a));
  EXPECT_EQ(a.index, 'A');
  EXPECT_GT(a.advance, 10);
  EXPECT_GT(a.vert.w, 10);
  // The top sits about a cap height above the baseline and the glyph reaches
  // down to the baseline (negative height).
  EXPECT_GT(a.vert.y, 16);
  EXPECT_LT(a.vert.y, 32);
  EXPECT_LT(a.vert.h, 0);
  EXPECT_NEAR(a.vert.y + a.vert.h, 0, 1.5);
  EXPECT_GE(a.uv.x, 0);
  EXPECT_GE(a.uv.y, 0);
  EXPECT_LE(a.uv.x + a.uv.w, 1);
  EXPECT_LE(a.uv.y + a.uv.h, 1);
  // Its atlas region holds ink at the crossbar's row.
  int inked = 0;
  int row = int((a.uv.y + a.uv.h * 0.65f) * atlas->height());
  for (int x = int(a.uv.x * atlas->width()); x < int((a.uv.x + a.uv.w) * atlas->width()); ++x) {
    Color c;
    if (atlas->ReadPixel(x, row, c) && c.a > 0.5f) ++inked;
  }
  EXPECT_GT(inked, 5);

  plat::GlyphInfo space;
  ASSERT_TRUE(gf->GetCharacterInfo(' ', space));
  EXPECT_GT(space.advance, 0);
  plat::GlyphInfo none;
  EXPECT_FALSE(gf->GetCharacterInfo('Z', none));
  EXPECT_FALSE(gf->GetCharacterInfo(0x4E2D, none));

  // Drawn as a label places it, the glyph stands upright on the baseline: ink
  // only above it, and an 'A' is narrow at the top and wide at the foot.
  app->world().CreateObject("Label")->Add<GlyphProbe>()->font = gf;
  auto shot = Shot("glyph");
  ASSERT_TRUE(shot);
  auto inkInRow = [&](int y) {
    int n = 0;
    Color c;
    for (int x = 90; x < 150; ++x)
      if (shot->ReadPixel(x, y, c) && c.r > 0.5f) ++n;
    return n;
  };
  const int base = int(GlyphProbe::kBaseline), top = base - int(a.vert.y);
  int above = 0, below = 0;
  for (int y = top - 10; y < top - 1; ++y) above += inkInRow(y);
  for (int y = base + 1; y < base + 10; ++y) below += inkInRow(y);
  EXPECT_EQ(above, 0);
  EXPECT_EQ(below, 0);
  EXPECT_LT(inkInRow(top + 3), inkInRow(base - 3));
  EXPECT_GT(inkInRow(base - 3), 6);
}

TEST_F(RenderTest, BrokenAssetDataLogsAndGivesNothing) {
  auto& lib = plat::AssetLibrary::Get();
  const struct {
    const char* what;
    std::function<plat::Asset*()> load;
  } cases[] = {
      {"corrupt PNG", [&] { return lib.Load<plat::Texture>("broken"); }},
      {"sprite rect outside its atlas", [&] { return lib.Load<plat::Sprite>("offatlas"); }},
      {"truncated sprite sidecar", [&] { return lib.Load<plat::Sprite>("badjson"); }},
      {"missing sprite", [&] { return lib.Load<plat::Sprite>("nosuch"); }},
      {"truncated material", [&] { return lib.Load<plat::Material>("broken"); }},
      {"missing font", [&] { return lib.Load<plat::Font>("NoSuchFont"); }},
  };
  for (auto& c : cases) {
    plat::Log::ClearCapture();
    EXPECT_EQ(c.load(), nullptr) << c.what;
    EXPECT_FALSE(plat::Log::Captured().empty()) << c.what;
  }
  EXPECT_FALSE(plat::Texture::FromPixels(2, 2, {1, 2, 3}));

  // A font size out of range draws nothing and logs once.
  plat::Font* font = lib.Load<plat::Font>("DejaVuSans-Bold");
  ASSERT_TRUE(font);
  plat::Log::ClearCapture();
  EXPECT_EQ(font->Measure("x", 0).x, 0);
  EXPECT_EQ(font->Measure("x", 0).x, 0);
  EXPECT_EQ(plat::Log::Captured().size(), 1u);
  EXPECT_GT(font->Measure("x", 20).x, 0);
}

// Loading a scene decodes no PNG: sizes come from the headers, and the pixels
// of a texture are decoded when something first draws or reads them, the
// same pixels an eager decode gives.
TEST_F(RenderTest, TexturesDecodeOnFirstUseOfTheirPixels) {
  ASSERT_TRUE(app->LoadScene("Shot"));
  app->StepFrames(2);  // headless frames draw nothing
  auto& lib = plat::AssetLibrary::Get();
  for (const char* name : {"atlas", "halves", "stripes"}) {
    SCOPED_TRACE(name);
    auto* tex = dynamic_cast<plat::sdl::SdlTexture*>(lib.Load<plat::Texture>(name));
    ASSERT_TRUE(tex);
    EXPECT_FALSE(tex->decoded());
    auto eager = plat::Texture::LoadFile(lib.PathOf(std::string("sprites/") + name + ".png"));
    ASSERT_TRUE(eager);
    EXPECT_EQ(tex->width(), eager->width());
    EXPECT_EQ(tex->height(), eager->height());
  }
  plat::Sprite* green = lib.Load<plat::Sprite>("green");
  ASSERT_TRUE(green);
  EXPECT_EQ(green->rect().w, 4) << "a sprite is cut to the header's size";

  Shot("lazy");
  for (const char* name : {"atlas", "halves", "stripes"}) {
    SCOPED_TRACE(name);
    auto* tex = dynamic_cast<plat::sdl::SdlTexture*>(lib.Load<plat::Texture>(name));
    EXPECT_TRUE(tex->decoded()) << "drawn by the screenshot";
    auto eager = plat::Texture::LoadFile(lib.PathOf(std::string("sprites/") + name + ".png"));
    for (int y = 0; y < tex->height(); ++y)
      for (int x = 0; x < tex->width(); ++x) {
        Color a, b;
        ASSERT_TRUE(tex->ReadPixel(x, y, a) && eager->ReadPixel(x, y, b));
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
      }
  }
}

// A PNG cut off or damaged (a chunk past the end, a checksum that fails)
// fails its load by name, as a missing one does, instead of drawing nothing.
TEST_F(RenderTest, ADamagedOrCutPngFailsItsLoadByName) {
  auto& lib = plat::AssetLibrary::Get();
  plat::Log::ClearCapture();
  EXPECT_EQ(lib.Load<plat::Texture>("badbody"), nullptr);
  ASSERT_EQ(plat::Log::Captured().size(), 1u);
  EXPECT_NE(plat::Log::Captured()[0].find("badbody.png is damaged: its IDAT chunk at byte 33 fails its checksum"),
            std::string::npos)
      << plat::Log::Captured()[0];
}

// Checked ahead (a process that forks its runs): a later check of a kept
// PNG reads nothing, even when the file has changed since; one that failed
// is not kept and fails where it is opened, with its reason.
TEST(ImageChecks, PreloadedSizesAnswerWithoutReadingAndFailuresAreCheckedAgain) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("md-prechecked-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sprites");
  for (const char* name : {"atlas.png", "halves.png", "badbody.png", "broken.png"})
    fs::copy_file(fs::path(MD_TEST_DATA "/render/sprites") / name, dir / "sprites" / name);
  int w0 = 0, h0 = 0;
  std::string error;
  ASSERT_TRUE(plat::Texture::CheckFile((dir / "sprites/atlas.png").string(), w0, h0, error)) << error;
  EXPECT_EQ(plat::Texture::PreloadChecks(dir.string()), 2u) << "the two sound ones";
  std::ofstream((dir / "sprites/atlas.png").string(), std::ios::trunc) << "no longer a PNG";
  int w = 0, h = 0;
  EXPECT_TRUE(plat::Texture::CheckFile((dir / "sprites/./atlas.png").string(), w, h, error)) << error;
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  EXPECT_FALSE(plat::Texture::CheckFile((dir / "sprites/badbody.png").string(), w, h, error));
  EXPECT_NE(error.find("fails its checksum"), std::string::npos) << error;
  fs::remove_all(dir);
}

// A PNG whose chunks are all whole and sound but whose compressed pixels do
// not inflate loads with its size and fails, with one log line, when first
// used; it then reads as empty.
TEST_F(RenderTest, PngWithBrokenPixelsFailsOnceAtFirstUse) {
  auto& lib = plat::AssetLibrary::Get();
  plat::Log::ClearCapture();
  plat::Texture* tex = lib.Load<plat::Texture>("badzlib");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 8);
  EXPECT_EQ(tex->height(), 4);
  EXPECT_TRUE(plat::Log::Captured().empty());
  Color c;
  EXPECT_FALSE(tex->ReadPixel(0, 0, c));
  EXPECT_FALSE(tex->ReadPixel(1, 1, c));
  ASSERT_EQ(plat::Log::Captured().size(), 1u);
  EXPECT_NE(plat::Log::Captured()[0].find("badzlib.png"), std::string::npos);

  // Drawn, it draws nothing and says nothing more.
  auto* probe = app->world().CreateObject("Gui")->Add<GuiProbe>();
  probe->tex = tex;
  Shot("badzlib");
  EXPECT_EQ(plat::Log::Captured().size(), 1u);
}

TEST(RenderBinary, HeadlessScreenshotFlagWritesThePngAtTheGivenSize) {
  std::string out = TempPng("binary");
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + MD_GAME_BINARY +
                    "' --headless --assets '" MD_TEST_DATA "/render' --scene Shot --frames 3 --size 640x360 "
                    "--screenshot '" + out + "' 2>/dev/null";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  {
    auto shot = plat::Texture::LoadFile(out);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 640);
    EXPECT_EQ(shot->height(), 360);
    // 36 pixels per unit now: the red sprite over green at (-5.75, 3).
    Color c;
    ASSERT_TRUE(shot->ReadPixel(int(320 - 5.75f * 36), int(180 - 3 * 36), c));
    EXPECT_TRUE(Near(c, kRed)) << Text(c);
    ASSERT_TRUE(shot->ReadPixel(5, 5, c));
    EXPECT_TRUE(Near(c, kBg)) << Text(c);
  }
  std::remove(out.c_str());
}

}  // namespace
