#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "game/ui/TexturedGUILabel.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/Painter.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Registry.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Rect;

// Draws each line with the label during the GUI pass, one baseline per line.
class LabelProbe : public plat::Component {
 public:
  static constexpr float kLeft = 100;
  static float Baseline(size_t row) { return 100 + 60 * float(row); }
  std::vector<std::string> lines;
  const plat::GlyphFont* font = nullptr;
  void OnGui() override {
    for (size_t i = 0; i < lines.size(); ++i) TexturedGUILabel(Rect{kLeft, Baseline(i), 5, 5}, lines[i], font);
  }
};
PLAT_REGISTER(LabelProbe);

enum Ink { None, Red, Green };

// A font made in code over an 8x4 atlas, red on the left half, green on the
// right. 'A' is red, 10 px wide, advance 12; 'B' green, 2 px in, 8 wide,
// advance 14; the space would paint red if it were drawn, advance 10.
class TexturedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/ads");
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) px.insert(px.end(), {uint8_t(x < 4 ? 255 : 0), uint8_t(x < 4 ? 0 : 255), 0, 255});
    atlas = plat::Texture::FromPixels(8, 4, px);
    material.mainTexture = atlas.get();
    const Rect red{0.1f, 0.1f, 0.3f, 0.8f}, green{0.6f, 0.1f, 0.3f, 0.8f};
    for (plat::GlyphFont* f : {&font, &bare}) {
      f->AddGlyph({'A', red, Rect{0, 20, 10, -20}, 12});
      f->AddGlyph({'B', green, Rect{2, 20, 8, -20}, 14});
      f->AddGlyph({' ', red, Rect{0, 20, 10, -20}, 10});
    }
    font.SetMaterial(&material);
  }

  // Renders the lines and returns, per line, the ink along the middle of the
  // glyph band, pixel by pixel from x = 90 to 160.
  std::vector<std::vector<Ink>> Render(std::vector<std::string> lines, const plat::GlyphFont* f) {
    auto* probe = app->world().CreateObject("Probe")->Add<LabelProbe>();
    probe->lines = lines;
    probe->font = f;
    std::string path = testing::TempDir() + "/label_" + std::to_string(::getpid()) + ".png";
    EXPECT_TRUE(app->Screenshot(path));
    auto shot = plat::Texture::LoadFile(path);
    std::filesystem::remove(path);
    std::vector<std::vector<Ink>> out;
    if (!shot) return out;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::vector<Ink> row;
      for (int x = 90; x < 160; ++x) {
        plat::Color c;
        shot->ReadPixel(x, int(LabelProbe::Baseline(i)) - 10, c);
        row.push_back(c.r > 0.7f && c.g < 0.3f ? Red : c.g > 0.7f && c.r < 0.3f ? Green : None);
      }
      out.push_back(row);
    }
    return out;
  }
  // The ink at screen x of a rendered row; spans are checked away from their
  // edges, where smoothing blends.
  static void ExpectSpans(const std::vector<Ink>& row, std::vector<std::tuple<int, int, Ink>> spans) {
    for (int x = 90; x < 160; ++x) {
      Ink want = None;
      bool edge = false;
      for (auto [a, b, ink] : spans) {
        if (x >= a && x < b) want = ink;
        if (std::abs(x - a) <= 1 || std::abs(x - b) <= 1) edge = true;
      }
      if (!edge) {
        EXPECT_EQ(row[x - 90], want) << "x " << x;
      }
    }
  }

  std::unique_ptr<plat::App> app;
  std::unique_ptr<plat::Texture> atlas;
  plat::Material material;
  plat::GlyphFont font, bare;
};

TEST_F(TexturedLabelTest, GlyphsFollowThePenAndRunPastTheRect) {
  auto rows = Render({"AB", "A B", "ABA"}, &font);
  ASSERT_EQ(rows.size(), 3u);
  ExpectSpans(rows[0], {{100, 110, Red}, {114, 122, Green}});
  ExpectSpans(rows[1], {{100, 110, Red}, {124, 132, Green}});  // the space only moves the pen
  ExpectSpans(rows[2], {{100, 110, Red}, {114, 122, Green}, {126, 136, Red}});
}

TEST_F(TexturedLabelTest, CharactersTheFontLacksLeaveNoGap) {
  auto rows = Render({"A?B", "A\xC3\xA9" "B", "?A", "A\xFF" "B"}, &font);
  ASSERT_EQ(rows.size(), 4u);
  ExpectSpans(rows[0], {{100, 110, Red}, {114, 122, Green}});
  ExpectSpans(rows[1], {{100, 110, Red}, {114, 122, Green}});  // a two-byte character
  ExpectSpans(rows[2], {{100, 110, Red}});
  ExpectSpans(rows[3], {{100, 110, Red}, {114, 122, Green}});  // a stray byte
}

TEST_F(TexturedLabelTest, NothingIsDrawnForSpacesEmptyTextOrAFontWithoutTexture) {
  auto rows = Render({"   ", ""}, &font);
  ASSERT_EQ(rows.size(), 2u);
  ExpectSpans(rows[0], {});
  ExpectSpans(rows[1], {});
  auto bareRows = Render({"AB"}, &bare);
  ASSERT_EQ(bareRows.size(), 1u);
  ExpectSpans(bareRows[0], {});
  auto nullRows = Render({"AB"}, nullptr);
  ExpectSpans(nullRows[0], {});
}

}  // namespace
