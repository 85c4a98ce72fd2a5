#pragma once
// Renderer internals: a frame's draw commands kept as data. Only files of
// platform/render include this.
#include <string>
#include <vector>

#include "platform/render/Painter.h"

namespace plat::sdl {

class SdlPainter;

// Records what the draw passes paint, so that the window can tell a frame
// that looks exactly like the one on screen (and skip drawing it), and plays
// the commands onto the real painter when it differs.
class FrameList : public Painter {
 public:
  FrameList(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void DrawTexture(Texture* tex, Rect src, Rect dst, Color tint, float degrees = 0) override;
  void FillRect(Rect dst, Color color) override;
  void DrawText(Font* font, int pixelSize, const std::string& text, Rect box, TextAlign align, TextVAlign valign,
                Color color) override;
  void PushClip(Rect r) override;
  void PopClip() override;

  // Starts a frame cleared to `c`.
  void Begin(Color c);
  bool operator==(const FrameList& o) const { return clear_ == o.clear_ && cmds_ == o.cmds_; }
  size_t size() const { return cmds_.size(); }
  // Clears `p` and paints the frame on it. A first command that covers the
  // whole target, unrotated and opaque, is the backdrop: it goes through
  // SdlPainter::DrawBackdrop, which keeps it prescaled while it stands still.
  void PlayOnto(SdlPainter& p) const;

 private:
  enum class Op : unsigned char { Texture, Fill, Text, PushClip, PopClip };
  struct Cmd {
    Op op = Op::Fill;
    Texture* tex = nullptr;
    Font* font = nullptr;
    int size = 0;
    Rect src, dst;
    Color color;
    float degrees = 0;
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Top;
    std::string text;
    bool operator==(const Cmd& o) const;
  };
  int w_, h_;
  Color clear_;
  std::vector<Cmd> cmds_;
};

}  // namespace plat::sdl
