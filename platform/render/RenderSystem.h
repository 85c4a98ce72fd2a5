#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/core/EngineSystem.h"
#include "platform/render/Painter.h"

namespace plat {

// The window and the frame's drawing. Windowed, it owns an SDL window drawn
// at the design size (letterboxed), hears of the window's changes from the
// input layer's EventPump and renders every display frame, presenting only
// frames that differ from the one on screen. Headless, it opens nothing and draws only for
// screenshots, into an offscreen software surface.
class RenderSystem : public EngineSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;

  void Start(Engine& app) override;
  void Render(Engine& app) override;
  void Shutdown(Engine& app) override;
  int DisplayRate(Engine& app) override;
  std::optional<Vec2> ScreenPointOf(Engine& app, SceneObject* o) override;
  bool Screenshot(Engine& app, const std::string& path) override;

  bool hasWindow() const;
  // Frames the window has presented (a frame like the one on screen is not).
  uint64_t presentedFrames() const;
  // Runs every draw pass, the world (0) and GUI (150) passes among them, into
  // `p`; the caller clears the target first.
  static void DrawFrame(Painter& p);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A software target of real pixels: draws the current frame (every draw pass,
// as the window would) without a window. Screenshots and benchmarks use it.
class OffscreenFrame {
 public:
  OffscreenFrame(int width, int height);
  ~OffscreenFrame();
  OffscreenFrame(const OffscreenFrame&) = delete;
  OffscreenFrame& operator=(const OffscreenFrame&) = delete;
  bool ok() const;
  bool Draw();
  bool SavePng(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
