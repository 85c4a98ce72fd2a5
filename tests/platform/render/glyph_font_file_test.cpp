/*
 * Loads glyph fonts through the asset library, first the shipped one and then small ones written
 * to disk by the fixture. The good tables check that atlas rectangles, placement and advance reach
 * the caller. The broken ones must give a null font and a log line naming the culprit. Each
 * fixture font needs its table on disk and a fresh app before it is loaded.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Assets.h"
#include "tests/support/TestApp.h"

namespace {

namespace fs = std::filesystem;

TEST(GlyphFontFileTest, ShippedFontUsesItsDrawnAtlas) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  auto* gf = plat::AssetLibrary::Get().Load<plat::GlyphFont>("Credits");
  ASSERT_NE(gf, nullptr);
  ASSERT_TRUE(gf->material() && gf->material()->mainTexture);
  auto png = plat::Texture::LoadFile(MD_SOURCE_ASSETS "/fonts/Credits.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(gf->material()->mainTexture->width(), png->width());
  EXPECT_EQ(gf->material()->mainTexture->height(), png->height());
  // A space has no ink but still needs a positive advance, and the last two codes lie beyond
  // ASCII.
  for (int code : {int('M'), int(' '), 0xA9 /* © */, 0xB7 /* · */}) {
    plat::GlyphInfo g;
    ASSERT_TRUE(gf->GetCharacterInfo(code, g)) << code;
    EXPECT_GE(g.uv.x, 0);
    EXPECT_LE(g.uv.x + g.uv.w, 1);
    EXPECT_LE(g.uv.y + g.uv.h, 1);
    EXPECT_GT(g.advance, 0);
  }
  plat::GlyphInfo m;
  gf->GetCharacterInfo('M', m);
  // The height is negative because the rectangle starts at the glyph's top, measured up from the
  // baseline, and extends downwards.
  EXPECT_LT(m.vert.h, 0);
  EXPECT_GT(m.vert.y, 10);
}

// A drawn font in a throwaway assets folder: a 4x2 atlas and a glyph table.
class DrawnFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = fs::path(testing::TempDir()) / ("drawn_font_" + std::to_string(::getpid()));
    fs::create_directories(dir / "fonts");
    std::ofstream(dir / "project.json") << R"({"format": 1, "scenes": [], "layers": ["Default", "UI"],
                                              "design": {"width": 1920, "height": 1080}})";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    SDL_SaveBMP(s, (dir / "fonts" / "atlas.bmp").string().c_str());
    SDL_FreeSurface(s);
  }
  void TearDown() override { fs::remove_all(dir); }
  plat::GlyphFont* Load(const std::string& name, const std::string& json) {
    std::ofstream(dir / "fonts" / (name + ".glyphs.json")) << json;
    app = mdtest::MakeApp(dir.string());
    // Startup may log lines of its own; clearing them here leaves only what the font load reports.
    plat::Log::ClearCapture();
    return plat::AssetLibrary::Get().Load<plat::GlyphFont>(name);
  }
  fs::path dir;
  std::unique_ptr<plat::App> app;
};

TEST_F(DrawnFontTest, GlyphTableIsReadAsWritten) {
  auto* gf = Load("Drawn", R"({"size": 20, "texture": "atlas.bmp", "glyphs": [
      {"code": 65, "atlas": [0, 0, 2, 2], "vert": [1, 15, 2, -15], "advance": 12.5},
      {"code": 32, "atlas": [0, 0, 0, 0], "vert": [0, 0, 0, 0], "advance": 6}]})");
  ASSERT_NE(gf, nullptr);
  EXPECT_EQ(gf->size(), 20);
  plat::GlyphInfo a;
  ASSERT_TRUE(gf->GetCharacterInfo('A', a));
  // The atlas is 4x2, so the 2x2 glyph rectangle spans 2/4 of its width and 2/2 of its height.
  EXPECT_FLOAT_EQ(a.uv.w, 0.5f);  // atlas pixels become 0..1
  EXPECT_FLOAT_EQ(a.uv.h, 1.0f);
  EXPECT_FLOAT_EQ(a.vert.y, 15);
  EXPECT_FLOAT_EQ(a.vert.h, -15);
  EXPECT_FLOAT_EQ(a.advance, 12.5f);
  EXPECT_FALSE(gf->GetCharacterInfo('B', a)) << "only the listed glyphs";
}

TEST_F(DrawnFontTest, BrokenFilesLoadNothingAndSaySo) {
  // Each table has one defect: a texture that is not there, no glyph list, a glyph without an
  // advance, or an atlas rectangle of three numbers.
  const struct {
    const char* name;
    const char* json;
  } cases[] = {
      {"NoAtlas", R"({"texture": "missing.png", "glyphs": []})"},
      {"NoList", R"({"texture": "atlas.bmp"})"},
      {"NoAdvance", R"({"texture": "atlas.bmp", "glyphs": [{"code": 65, "atlas": [0, 0, 2, 2], "vert": [0, 1, 2, -1]}]})"},
      {"ShortRect", R"({"texture": "atlas.bmp", "glyphs": [{"code": 65, "atlas": [0, 0, 2], "vert": [0, 1, 2, -1], "advance": 3}]})"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Load builds the new app before assigning it over the old one, so without this reset two apps
    // would exist at once.
    app.reset();
    EXPECT_EQ(Load(c.name, c.json), nullptr);
    bool named = false;
    for (const std::string& l : plat::Log::Captured()) named = named || l.find(c.name) != std::string::npos;
    EXPECT_TRUE(named) << "the log line names the file";
  }
}

}  // namespace
