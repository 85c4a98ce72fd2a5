#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/render/SdlRender.h"

namespace {

// A 200x100 image, red on the left half and blue on the right, drawn as a
// backdrop twice as wide as a 200x100 target and shifted left by a quarter
// of itself: the target shows the middle half, red then blue. The second
// frame comes from the prescaled copy, which must show the same part.
TEST(Backdrop, ThePrescaledCopyShowsThePartOfTheImageOnScreen) {
  std::vector<uint8_t> rgba(200 * 100 * 4);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = &rgba[(y * 200 + x) * 4];
      p[0] = x < 100 ? 255 : 0, p[1] = 0, p[2] = x < 100 ? 0 : 255, p[3] = 255;
    }
  auto tex = plat::Texture::FromPixels(200, 100, rgba);
  ASSERT_TRUE(tex);
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(target, nullptr);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(r, nullptr);
  {
    plat::sdl::SdlPainter painter(r, 200, 100);
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      painter.Clear(plat::Color{0, 1, 0, 1});
      painter.DrawBackdrop(tex.get(), plat::Rect{0, 0, 200, 100}, plat::Rect{-100, 0, 400, 100});
      SDL_RenderFlush(r);
      auto at = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(target->pixels) + y * target->pitch + x * 4;
        return std::vector<int>{p[0], p[1], p[2]};
      };
      EXPECT_EQ(at(20, 50), (std::vector<int>{255, 0, 0}));
      EXPECT_EQ(at(80, 10), (std::vector<int>{255, 0, 0}));
      EXPECT_EQ(at(120, 90), (std::vector<int>{0, 0, 255}));
      EXPECT_EQ(at(180, 50), (std::vector<int>{0, 0, 255}));
    }
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

}  // namespace
