/*
 * Stores a frame's paint calls as commands and replays them later on an SdlPainter. Begin must
 * come first for each frame, since it drops the previous commands; the draw methods then append in
 * call order, and PlayOnto repeats that order, which keeps overlaps and clip nesting intact. Two
 * lists can be compared to see whether a frame changed.
 */
#include "platform/render/FrameList.h"

#include "platform/render/SdlRender.h"

namespace plat::sdl {
namespace {
bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
}  // namespace

bool FrameList::Cmd::operator==(const Cmd& o) const {
  // The text comes last, so cheaper fields settle most differences before any string is compared.
  return op == o.op && tex == o.tex && font == o.font && size == o.size && Same(src, o.src) && Same(dst, o.dst) &&
         color == o.color && degrees == o.degrees && align == o.align && valign == o.valign && text == o.text;
}

void FrameList::Begin(Color c) {
  clear_ = c;
  cmds_.clear();
}

void FrameList::DrawTexture(Texture* tex, Rect src, Rect dst, Color tint, float degrees) {
  Cmd c;
  c.op = Op::Texture;
  c.tex = tex, c.src = src, c.dst = dst, c.color = tint, c.degrees = degrees;
  cmds_.push_back(std::move(c));
}

void FrameList::FillRect(Rect dst, Color color) {
  Cmd c;
  c.op = Op::Fill;
  c.dst = dst, c.color = color;
  cmds_.push_back(std::move(c));
}

void FrameList::DrawText(Font* font, int pixelSize, const std::string& text, Rect box, TextAlign align,
                         TextVAlign valign, Color color) {
  Cmd c;
  c.op = Op::Text;
  c.font = font, c.size = pixelSize, c.text = text, c.dst = box, c.align = align, c.valign = valign, c.color = color;
  cmds_.push_back(std::move(c));
}

void FrameList::PushClip(Rect r) {
  Cmd c;
  c.op = Op::PushClip;
  c.dst = r;
  cmds_.push_back(std::move(c));
}

void FrameList::PopClip() {
  Cmd c;
  c.op = Op::PopClip;
  cmds_.push_back(std::move(c));
}

void FrameList::PlayOnto(SdlPainter& p) const {
  p.Clear(clear_);
  for (size_t i = 0; i < cmds_.size(); ++i) {
    const Cmd& c = cmds_[i];
    switch (c.op) {
      case Op::Texture:
        // Only the first command has nothing but the clear colour beneath it. On an 800x600
        // target, a dst of {-10, 0, 820, 600} qualifies, as its right edge is 810; a mirrored dst
        // has a negative size and takes the ordinary path.
        if (i == 0 && c.degrees == 0 && c.color == Color{1, 1, 1, 1} && c.dst.w > 0 && c.dst.h > 0 &&
            c.dst.x <= 0 && c.dst.y <= 0 && c.dst.x + c.dst.w >= float(w_) && c.dst.y + c.dst.h >= float(h_))
          p.DrawBackdrop(c.tex, c.src, c.dst);
        else
          p.DrawTexture(c.tex, c.src, c.dst, c.color, c.degrees);
        break;
      case Op::Fill: p.FillRect(c.dst, c.color); break;
      case Op::Text: p.DrawText(c.font, c.size, c.text, c.dst, c.align, c.valign, c.color); break;
      case Op::PushClip: p.PushClip(c.dst); break;
      case Op::PopClip: p.PopClip(); break;
    }
  }
}

}  // namespace plat::sdl
