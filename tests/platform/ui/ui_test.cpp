/*
 * Tests the UI from image fill and layout through buttons and text to scripted clicks and presses
 * on objects in the world. Most tests open a scene from the test data, queue pointer events or
 * change components, and then read one of three things: the picks the buttons reported, the screen
 * rects, or the draw calls kept by a recording painter. One test takes a real screenshot and reads
 * its pixels. The roomy layout is a global switch, so the tests that set it also reset it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/ScriptRunner.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

#if __has_include("platform/physics/Physics.h") && __has_include("platform/render/Camera.h")
// The tests of presses in the world need both physics and a camera; without either header they are
// left out and the rest still builds.
#define UI_TEST_WORLD 1
#endif

namespace {

using plat::Color;
using plat::InputEvent;
using plat::Rect;
using plat::Vec2;

// What the buttons called, in order: the number given to Pick, or -1 for Poke. Open empties it, so
// picks never carry over from one opened scene to the next.
std::vector<int> g_picks;

// The behaviour the test buttons call.
class UiPickProbe : public plat::Behaviour {
 public:
  // Registered as a field so that scripts can check it with expect-field; it holds only the latest
  // pick, while g_picks also shows how many there were.
  int last = 0;
  static void Reflect(plat::ClassBuilder<UiPickProbe>& c) {
    c.Field("last", &UiPickProbe::last).Op("Pick", &UiPickProbe::Pick).Op("Poke", &UiPickProbe::Poke);
  }
  void Pick(int n) {
    last = n;
    g_picks.push_back(n);
  }
  void Poke() { g_picks.push_back(-1); }
};
PLAT_REGISTER(UiPickProbe);

// Counts the pointer presses that reach its object's collider.
class UiPressProbe : public plat::Behaviour {
 public:
  int presses = 0;
  static void Reflect(plat::ClassBuilder<UiPressProbe>& c) { c.Field("presses", &UiPressProbe::presses); }
  void OnPointerPress() override { ++presses; }
};
PLAT_REGISTER(UiPressProbe);

// Keeps what the UI draws, in order.
class RecordingPainter : public plat::Painter {
 public:
  // One draw call. src is filled in only for a texture; pixelSize, text and the two alignments
  // only for a text.
  struct Op {
    std::string kind;  // "texture", "fill", "text"
    Rect src, dst;
    Color color;
    int pixelSize = 0;
    std::string text;
    plat::TextAlign align{};
    plat::TextVAlign valign{};
  };
  RecordingPainter(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void DrawTexture(plat::Texture*, Rect src, Rect dst, Color tint, float) override {
    ops.push_back({"texture", src, dst, tint, 0, {}, {}, {}});
  }
  void FillRect(Rect dst, Color color) override { ops.push_back({"fill", {}, dst, color, 0, {}, {}, {}}); }
  void DrawText(plat::Font*, int px, const std::string& text, Rect box, plat::TextAlign a, plat::TextVAlign va,
                Color color) override {
    ops.push_back({"text", {}, box, color, px, text, a, va});
  }
  // Clips are ignored, so ops keeps the full rect of a call even where a clip would cut it.
  void PushClip(Rect) override {}
  void PopClip() override {}
  std::vector<Op> ops;

 private:
  int w_, h_;
};

// Makes each character half the pixel size wide and a line as tall as that size, so that widths
// can be worked out by hand: four letters at 20 px measure 40.
class FixedFont : public plat::Font {
 public:
  Vec2 Measure(const std::string& text, int px) override { return {float(text.size() * px) / 2, float(px)}; }
};

// The tolerance of a hundredth of a pixel takes up float rounding in the scaled layouts. The text
// in what names the case, since a failure is reported at these lines and not at the caller's.
void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 0.01f) << what;
  EXPECT_NEAR(r.y, y, 0.01f) << what;
  EXPECT_NEAR(r.w, w, 0.01f) << what;
  EXPECT_NEAR(r.h, h, 0.01f) << what;
}

class UiTest : public ::testing::Test {
 protected:
  // Builds a new app each time, so a test may call it in a loop and start every case from the
  // scene as it was saved.
  void Open(const std::string& scene) {
    g_picks.clear();
    app = mdtest::MakeApp(MD_TEST_DATA "/ui");
    ASSERT_TRUE(app->LoadScene(scene));
    app->StepFrames(1);
  }
  void TearDown() override { app.reset(); }
  plat::SceneObject* Find(const std::string& path) {
    plat::SceneObject* o = app->world().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // Steps a frame after each event, so a press and a release sent through here fall in different
  // frames. Queue both directly to get them into one frame.
  void Pointer(InputEvent::Type t, Vec2 p, int id = 0) {
    plat::Input::QueuePointer(t, p.x, p.y, id);
    app->Step();
  }
  void Click(Vec2 down, Vec2 up) {
    Pointer(InputEvent::Type::PointerDown, down);
    Pointer(InputEvent::Type::PointerUp, up);
  }
  std::unique_ptr<plat::App> app;
};

// ---- fill ------------------------------------------------------------------

TEST(UiImageFill, EveryWayOfWritingTheFillIsClamped) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {7, 1}};
  // The registered field gives two of the four ways in: bind takes a JSON value, as scene data
  // does, and set takes plain text, as a script does.
  const plat::FieldInfo* field = plat::Registry::Of<plat::UIImage>().FindField("fillAmount");
  ASSERT_NE(field, nullptr);
  for (const Case& c : cases) {
    plat::UIImage byCall, byData, byScript, byAssign;
    byCall.SetFillAmount(c.in);
    plat::BindContext ctx;
    ASSERT_TRUE(field->bind(&byData, plat::ParseJson(plat::FloatText(c.in)).value, ctx)) << ctx.error;
    ASSERT_TRUE(field->set(&byScript, plat::FloatText(c.in)));
    // Starts from 0.5 and adds the difference, so an input of 7 becomes 0.5 + 6.5 and has to be
    // cut to 1 by the compound assignment itself; a plain float would keep the 7.
    byAssign.fillAmount = 0.5f;
    byAssign.fillAmount += c.in - 0.5f;
    for (const plat::UIImage* img : {&byCall, &byData, &byScript, &byAssign}) {
      EXPECT_FLOAT_EQ(float(img->fillAmount), c.out) << "written " << c.in;
      EXPECT_EQ(field->get(img), plat::FloatText(c.out)) << "written " << c.in;
    }
  }
}

TEST(UiImageFill, PlacementCutsTheScreenRectAndTheTextureRegionAlike) {
  struct Case {
    bool horizontal;
    float fill;
    Rect dst, src;
  };
  const Rect rect{100, 50, 200, 100}, src{10, 20, 40, 80};
  // The cut is the same share on both sides. A vertical fill of 0.25 keeps 25 of 100 screen
  // pixels, starting at 50 + 75 = 125, and 20 of 80 texture rows, starting at 20 + 60 = 80. A fill
  // of 0 leaves an empty rect on the bottom edge.
  const Case cases[] = {
      {true, 0.25f, {100, 50, 50, 100}, {10, 20, 10, 80}},   // left quarter stays
      {true, 1, rect, src},
      {false, 0.25f, {100, 125, 200, 25}, {10, 80, 40, 20}},  // bottom quarter stays
      {false, 0, {100, 150, 200, 0}, {10, 100, 40, 0}},
  };
  for (const Case& c : cases) {
    plat::UIImage img;
    img.fillHorizontal = c.horizontal;
    img.SetFillAmount(c.fill);
    auto p = img.Place(rect, src);
    std::string what = (c.horizontal ? "horizontal " : "vertical ") + plat::FloatText(c.fill);
    ExpectRect(p.dst, c.dst.x, c.dst.y, c.dst.w, c.dst.h, what + " dst");
    ExpectRect(p.src, c.src.x, c.src.y, c.src.w, c.src.h, what + " src");
  }
  // A tall sprite kept in shape inside a wide rect: centred, full height.
  plat::UIImage img;
  // The source is 40 by 80, so at the full height of 100 it is 50 wide, and half of the 150 left
  // over puts it at x = 100 + 75.
  img.preserveAspect = true;
  ExpectRect(img.Place(rect, src).dst, 175, 50, 50, 100, "aspect");
}

TEST_F(UiTest, HorizontalFillDrawsOnlyTheLeftPartOfTheImage) {
  Open("Layout");
  auto* panel = Find("Canvas/Panel")->Get<plat::UIImage>();
  panel->fillHorizontal = true;
  panel->SetFillAmount(0.25f);
  // Only the panel may draw, as the test counts on exactly one call.
  Find("Canvas/Panel/Item")->SetActive(false);
  RecordingPainter painter(1920, 1080);
  plat::ui::DrawCanvases(app->world(), painter, false);
  ASSERT_EQ(painter.ops.size(), 1u);
  EXPECT_EQ(painter.ops[0].kind, "fill");
  // The 600x400 panel is centred on the screen; a quarter of it from the left.
  ExpectRect(painter.ops[0].dst, 660, 340, 150, 400, "filled part");
}

TEST_F(UiTest, AHorizontallyFilledSpriteShowsItsLeftPartOnScreen) {
  Open("Layout");
  // Four columns: red, red, green, green.
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) px.insert(px.end(), {uint8_t(x < 2 ? 255 : 0), uint8_t(x < 2 ? 0 : 255), 0, 255});
  auto& lib = plat::AssetLibrary::Get();
  // The sprite points at this texture, so the texture goes into the library first.
  plat::Texture* tex = lib.Put<plat::Texture>("ui-test-bar", plat::Texture::FromPixels(4, 2, px));
  ASSERT_NE(tex, nullptr);
  plat::Sprite* bar = lib.Put<plat::Sprite>("ui-test-bar", std::make_unique<plat::Sprite>(tex, Rect{0, 0, 4, 2}));
  Find("Canvas/Panel/Item")->SetActive(false);
  auto* img = Find("Canvas/Panel")->Get<plat::UIImage>();
  img->SetSprite(bar);
  img->fillHorizontal = true;
  img->SetFillAmount(0.75f);  // three columns of four: red, red, green

  // mkstemps writes the chosen name into this array, so it can't be a string constant; the 4 is
  // the length of ".png", which has to stay at the end. The file is closed at once because the
  // screenshot is written by path.
  char path[] = "/tmp/ui-fill-XXXXXX.png";
  int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(app->Screenshot(path));
  auto shot = plat::Texture::LoadFile(path);
  // Removed before the picture is checked, so that a failed assertion below leaves no file behind.
  std::remove(path);
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width(), 1920);
  // The 600x400 panel spans x 660..1260 at y 340..740; 450 pixels are shown.
  auto at = [&](int x) {
    Color c;
    EXPECT_TRUE(shot->ReadPixel(x, 540, c));
    return c;
  };
  Color background = at(600);
  // Each texture column covers 150 pixels: red from 660 to 960, the shown green from 960 to 1110,
  // and the cut column from 1110 to 1260. The samples lie well inside these, away from blended
  // edges, and x = 600 is left of the panel.
  Color red = at(760), green = at(1020), cut = at(1200);
  EXPECT_GT(red.r, 0.9f);
  EXPECT_LT(red.g, 0.1f);
  EXPECT_GT(green.g, 0.9f);
  EXPECT_LT(green.r, 0.1f);
  EXPECT_EQ(cut, background) << "the right quarter is not drawn";
}

// ---- layout ----------------------------------------------------------------

TEST_F(UiTest, AnchorsHoldAtDifferentScreenSizes) {
  Open("Layout");
  struct Case {
    const char* path;
    // Expected rect at a 1920x1080 screen and at a 1000x1000 one (the design
    // view fitted inside: scale 1000/1920, the canvas 1920x1920).
    Rect wide, square;
  };
  // About 0.52. All reference sizes shrink by it on the square screen, while the anchors still
  // follow the screen's real edges: the corner's left side is 1920 - 210 = 1710 when wide and 1000
  // - 210 * s when square.
  const float s = 1000.0f / 1920.0f;
  const Case cases[] = {
      // Top-right corner, 10 and 20 reference pixels in from the edges.
      {"Canvas/Corner", {1710, 20, 200, 100}, {1000 - 210 * s, 20 * s, 200 * s, 100 * s}},
      // Stretched along the bottom edge over the whole width.
      {"Canvas/Bar", {0, 1000, 1920, 80}, {0, 1000 - 80 * s, 1000, 80 * s}},
      // Centred, 100 reference pixels above the middle.
      {"Canvas/Centre", {810, 365, 300, 150}, {500 - 150 * s, 500 - 175 * s, 300 * s, 150 * s}},
      // Stretched inside its parent, 10 pixels in on each side.
      {"Canvas/Panel/Item", {670, 350, 580, 380}, {500 - 290 * s, 500 - 190 * s, 580 * s, 380 * s}},
  };
  for (const Case& c : cases) {
    plat::SceneObject* o = Find(c.path);
    auto wide = plat::ui::FrameOf(o, {1920, 1080});
    auto square = plat::ui::FrameOf(o, {1000, 1000});
    ASSERT_TRUE(wide && square) << c.path;
    ExpectRect(wide->ScreenRect(), c.wide.x, c.wide.y, c.wide.w, c.wide.h, std::string(c.path) + " wide");
    ExpectRect(square->ScreenRect(), c.square.x, c.square.y, c.square.w, c.square.h,
               std::string(c.path) + " square");
  }
  // The component's own query uses the current screen, the design size headless.
  ExpectRect(Find("Canvas/Corner")->Get<plat::UIRect>()->ScreenRect(), 1710, 20, 200, 100, "ScreenRect");
}

TEST_F(UiTest, ScalingAParentScalesItsContentAboutItsPivot) {
  Open("Layout");
  plat::SceneObject* panel = Find("Canvas/Panel");
  auto* item = Find("Canvas/Panel/Item")->Get<plat::UIRect>();

  // The item is 580 by 380 at full scale and shares the panel's centre, so at half scale it
  // reaches 145 and 95 pixels from (960, 540).
  panel->SetLocalScale({0.5f, 0.5f, 1});
  ExpectRect(item->ScreenRect(), 960 - 145, 540 - 95, 290, 190, "half");

  panel->SetLocalScale({0, 0, 0});
  Rect r = item->ScreenRect();
  EXPECT_EQ(r.w, 0);
  EXPECT_EQ(r.h, 0);
  // The point is the panel's centre, the very spot it collapses to, so this shows that a rect
  // without size can't be hit.
  EXPECT_EQ(plat::ui::TopTargetAt(app->world(), {960, 540}, {1920, 1080}), nullptr);
  RecordingPainter painter(1920, 1080);
  plat::ui::DrawCanvases(app->world(), painter, false);
  EXPECT_TRUE(painter.ops.empty()) << "a panel scaled to nothing draws nothing";
}

// ---- the roomy layout ------------------------------------------------------

// What asks for the roomy layout: the device or the player's choice, unless a
// replay or a recording locks the layout; each change counts once.
TEST(Roomy, TheDeviceOrTheChoiceTurnItOnAndALockWins) {
  using plat::Roomy;
  // The switches are static and outlive a test, so the test starts from a known state and compares
  // the change counter with its value at the start.
  Roomy::Reset();
  EXPECT_FALSE(Roomy::On());
  const uint64_t before = Roomy::changes();
  Roomy::SetDevice(true);
  EXPECT_TRUE(Roomy::On());
  Roomy::SetChosen(true);  // already on: no change
  EXPECT_EQ(Roomy::changes(), before + 1);
  Roomy::SetDevice(false);
  EXPECT_TRUE(Roomy::On()) << "larger text alone keeps it";
  // The argument is the layout to hold: 0 for the default, 1 for the roomy one, -1 to lift the
  // lock. Device and choice are still recorded while locked and apply again afterwards.
  Roomy::Lock(0);
  EXPECT_FALSE(Roomy::On()) << "a replay of a default-layout run";
  Roomy::SetDevice(true);
  EXPECT_FALSE(Roomy::On()) << "locked";
  Roomy::Lock(-1);
  EXPECT_TRUE(Roomy::On());
  // The three are the device turning it on, the lock turning it off and the unlock turning it on
  // again. Calls that left On() as it was did not count.
  EXPECT_EQ(Roomy::changes(), before + 3);
  // Text sizes: 1.25 times, never under the least, or the size the layout gives.
  EXPECT_EQ(Roomy::TextSize(60), 75);
  // 20 * 1.25 is 25, below the least size, so the least size is used.
  EXPECT_EQ(Roomy::TextSize(20), Roomy::kLeastText);
  EXPECT_EQ(Roomy::TextSize(20, 48), 48);
  Roomy::Reset();
  EXPECT_EQ(Roomy::TextSize(20, 48), 20) << "the default layout keeps every size";
}

// Lines break at spaces to fit the width, no more of them than it needs and
// as even as they come; a word wider than it keeps a line of its own, and the
// lines already given stay.
TEST(UiTextWrap, BreaksAtSpacesToFitTheWidth) {
  FixedFont font;  // at 2 px a letter is 1 px wide
  // A line exactly as wide as the limit still fits, as the 13 letters in 13 show. Filling "aa bb
  // cc dd" greedily at 9 would give lines of 8 and 2; the same two lines can be 5 and 5, and that
  // is the split expected.
  const struct {
    const char* text;
    float width;
    const char* wrapped;
  } cases[] = {
      {"one two three", 7, "one two\nthree"},
      {"one two three", 13, "one two three"},
      // As many lines as the width needs, as even as they come.
      {"aa bb cc dd", 9, "aa bb\ncc dd"},
      {"a verylongword b", 5, "a\nverylongword\nb"},
      {"ab cd\nef gh", 5, "ab cd\nef gh"},
      {"ab cd\nef gh", 3, "ab\ncd\nef\ngh"},
      {"", 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::UIText::Wrap(&font, c.text, 2, c.width), c.wrapped) << c.text << " in " << c.width;
}

// An object with a roomy place takes its rect and offset there, objects of
// one layout are neither drawn nor hit in the other, and texts grow and wrap.
TEST_F(UiTest, TheRoomyLayoutMovesSizesHidesAndEnlarges) {
  Open("Roomy");
  plat::Font* font = plat::AssetLibrary::Get().Put<plat::Font>("TestFont", std::make_unique<FixedFont>());
  auto* note = Find("Canvas/RoomyOnly/Note")->Get<plat::UIText>();
  note->font = font;
  auto* go = Find("Canvas/Row/Label")->Get<plat::UIText>();
  const Vec2 screen{1920, 1080};
  // Lists the texts as drawn, each with its pixel size after an @, so that one comparison covers
  // the wording, the line breaks, the size and what was left out.
  auto drawn = [&] {
    RecordingPainter painter(1920, 1080);
    plat::ui::DrawCanvases(app->world(), painter, false);
    std::vector<std::string> texts;
    for (auto& op : painter.ops)
      if (op.kind == "text") texts.push_back(op.text + "@" + std::to_string(op.pixelSize));
    return texts;
  };
  auto top = [&](Vec2 p) {
    plat::SceneObject* o = plat::ui::TopTargetAt(app->world(), p, screen);
    return o ? o->name() : std::string("none");
  };

  ExpectRect(Find("Canvas/Row")->Get<plat::UIRect>()->ScreenRect(), 560, 490, 200, 100, "default row");
  EXPECT_EQ(top({1260, 540}), "DefaultOnly");
  EXPECT_EQ(drawn(), std::vector<std::string>{"Go@20"});
  EXPECT_FALSE(plat::ui::InLayout(note->object()));

  // No frame is stepped between the lock and the checks: rects, hits and drawing have to follow
  // the switch at once.
  plat::Roomy::Lock(1);
  // 300x140 about a pivot 200 lower: (660, 740) on the screen, y down.
  ExpectRect(Find("Canvas/Row")->Get<plat::UIRect>()->ScreenRect(), 510, 670, 300, 140, "roomy row");
  EXPECT_EQ(top({1260, 540}), "RoomyOnly");
  EXPECT_EQ(top({660, 740}), "Row");
  EXPECT_EQ(go->drawnSize(), plat::Roomy::kLeastText);
  EXPECT_TRUE(plat::ui::InLayout(note->object()));
  // 40 px letters are 20 wide: the box (200) takes two words a line.
  EXPECT_EQ(note->FitIn(200, 100, 1).text, "one two\nthree four");
  // The label asks for 20, which grows to 25 and is then raised to the least size, 34. The note's
  // size is taken from FitIn, so this checks that drawing and measuring agree rather than a fixed
  // number.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Go@34", "one two\nthree four@" + std::to_string(note->FitIn(200, 100, 1).px)}));
  // Lifts the lock for the next line and for the tests that follow, since the switch is global.
  plat::Roomy::Reset();
  EXPECT_EQ(note->FitIn(200, 100, 1).text, "one two three four") << "wraps only in the roomy layout";
}

// ---- buttons ---------------------------------------------------------------

TEST_F(UiTest, ClicksCallTheBoundOperationOnceAndOnlyWhenTheyShould) {
  // Screen points of the scene's buttons (design size, centre 960,540, y down).
  const Vec2 play{660, 540}, playIcon{600, 540}, overlap{1260, 540}, hidden{960, 240}, locked{960, 840},
      poke{580, 840}, popupClose{660, 840}, caption{1260, 240}, nothing{100, 100};
  struct Case {
    const char* what;
    Vec2 down, up;
    std::vector<int> picks;
  };
  // A click needs its press and its release on the same button. The numbers are the arguments
  // bound in the scene: 3 for Play, 2 for the button overlapping another, 8 for the popup's, while
  // Poke reports -1.
  const Case cases[] = {
      {"on the button", play, play, {3}},
      {"on an image inside the button", playIcon, play, {3}},
      {"on empty screen", nothing, nothing, {}},
      {"on an inactive button", hidden, hidden, {}},
      {"on a button that is not interactable", locked, locked, {}},
      {"released outside", play, nothing, {}},
      {"released on another button", play, overlap, {}},
      {"on the later of two overlapping siblings", overlap, overlap, {2}},
      {"on a canvas of higher sort order created earlier", popupClose, popupClose, {8}},
      {"beside the covering canvas", poke, poke, {-1}},
      {"on text that has no button", caption, caption, {}},
  };
  for (const Case& c : cases) {
    Open("Buttons");
    Click(c.down, c.up);
    // The extra frames would bring out a second call that came late.
    app->StepFrames(2);
    EXPECT_EQ(g_picks, c.picks) << c.what;
  }
}

TEST_F(UiTest, PressAndReleaseInOneFrameClickOnce) {
  Open("Buttons");
  plat::Input::QueuePointer(InputEvent::Type::PointerDown, 660, 540);
  plat::Input::QueuePointer(InputEvent::Type::PointerUp, 660, 540);
  // Both events wait in the queue when the first of these frames begins; the other two would show
  // a repeated click.
  app->StepFrames(3);
  EXPECT_EQ(g_picks, std::vector<int>{3});
}

TEST_F(UiTest, OnlyTheFirstFingerDownDrivesButtons) {
  Open("Buttons");
  Pointer(InputEvent::Type::PointerDown, {660, 540}, 1);    // finger 1 holds Play
  // Finger 2 makes a full tap on another button, yet it neither clicks there nor breaks the press
  // that finger 1 is holding.
  Pointer(InputEvent::Type::PointerDown, {1260, 540}, 2);   // finger 2 taps Over
  Pointer(InputEvent::Type::PointerUp, {1260, 540}, 2);
  EXPECT_TRUE(g_picks.empty());
  Pointer(InputEvent::Type::PointerUp, {660, 540}, 1);
  EXPECT_EQ(g_picks, std::vector<int>{3});
  // With no finger down, the next one drives again.
  Pointer(InputEvent::Type::PointerDown, {1260, 540}, 2);
  Pointer(InputEvent::Type::PointerUp, {1260, 540}, 2);
  EXPECT_EQ(g_picks, (std::vector<int>{3, 2}));
}

TEST_F(UiTest, AHeldButtonLooksPressedWithoutChangingItsObject) {
  Open("Buttons");
  plat::SceneObject* play = Find("Canvas/Play");
  // Finds Play's image by colour, because ops don't record which object drew them. A tint that
  // darkens all channels alike keeps blue more than twice red, so the test also finds it while
  // pressed.
  auto drawnPlay = [&] {
    RecordingPainter painter(1920, 1080);
    plat::ui::DrawCanvases(app->world(), painter, false);
    // Play's image is the only blue one, tinted or not.
    for (auto& op : painter.ops)
      if (op.kind == "fill" && op.color.r < 0.5f && op.color.b > 2 * op.color.r) return op;
    ADD_FAILURE() << "Play's image was not drawn";
    return RecordingPainter::Op{};
  };
  RecordingPainter::Op up = drawnPlay();
  ExpectRect(up.dst, 560, 490, 200, 100, "released");

  Pointer(InputEvent::Type::PointerDown, {660, 540});
  ASSERT_TRUE(play->Get<plat::UIButton>()->pressed());
  RecordingPainter::Op down = drawnPlay();
  EXPECT_LT(down.dst.w, up.dst.w);
  EXPECT_NEAR(down.dst.x + down.dst.w / 2, 660, 0.01f) << "shrinks about its centre";
  EXPECT_LT(down.color.b, up.color.b) << "darker";
  // The pressed look exists only in the drawing. The object's scale and its hit rect stay whole,
  // so a release near the button's edge still lands on it.
  EXPECT_EQ(play->localScale(), plat::Vec3::One());
  ExpectRect(play->Get<plat::UIRect>()->ScreenRect(), 560, 490, 200, 100, "hit rect while held");

  Pointer(InputEvent::Type::PointerUp, {660, 540});
  EXPECT_FALSE(play->Get<plat::UIButton>()->pressed());
  ExpectRect(drawnPlay().dst, 560, 490, 200, 100, "released again");
}

TEST_F(UiTest, DestroyingAHeldButtonIsSafe) {
  Open("Buttons");
  plat::SceneObject* play = Find("Canvas/Play");
  Pointer(InputEvent::Type::PointerDown, {660, 540});
  // The button is gone before the finger lifts, and the release must then call nothing.
  plat::Destroy(play);
  app->StepFrames(1);
  Pointer(InputEvent::Type::PointerUp, {660, 540});
  EXPECT_TRUE(g_picks.empty());
}

// ---- text ------------------------------------------------------------------

TEST_F(UiTest, TextIsDrawnScaledAlignedAndOutlined) {
  Open("Buttons");
  plat::Font* font = plat::AssetLibrary::Get().Put<plat::Font>("TestFont", std::make_unique<FixedFont>());
  auto* label = Find("Canvas/Play/Label")->Get<plat::UIText>();
  label->font = font;
  label->fontSize = 40;
  label->align = "left";
  label->valign = "top";
  label->outline = Color{0, 0, 0, 1};
  // Every size is halved: font size 40 is drawn at 20 pixels, and the button's 560, 490, 200, 100
  // becomes 280, 245, 100, 50.
  RecordingPainter painter(960, 540);  // half the design size
  plat::ui::DrawCanvases(app->world(), painter, false);
  // Other labels of the scene are drawn too, so only the calls with this text are kept.
  std::vector<RecordingPainter::Op> texts;
  for (auto& op : painter.ops)
    if (op.kind == "text" && op.text == "Play") texts.push_back(op);
  ASSERT_EQ(texts.size(), 9u) << "eight outline copies and the text";
  // The outline copies come first and the text last, so that it lies on top of them; hence back()
  // is the text and front() a copy in the outline's colour.
  const auto& main = texts.back();
  EXPECT_EQ(main.text, "Play");
  EXPECT_EQ(main.pixelSize, 20);
  EXPECT_EQ(main.align, plat::TextAlign::Left);
  EXPECT_EQ(main.valign, plat::TextVAlign::Top);
  EXPECT_EQ(main.color, Color{});
  ExpectRect(main.dst, 280, 245, 100, 50, "the label fills its button");
  EXPECT_EQ(texts.front().color, (Color{0, 0, 0, 1}));
}

// ---- scripts ---------------------------------------------------------------

TEST_F(UiTest, ScriptClicksPressButtonsByPath) {
  Open("Buttons");
  ASSERT_TRUE(app->ScreenPointOf(Find("Canvas/Play")).has_value());
  EXPECT_EQ(*app->ScreenPointOf(Find("Canvas/Play")), (Vec2{660, 540}));

  plat::ScriptRunner runner;
  std::string error, failure;
  // Each expectation follows its click directly, so a click has to be finished, with its operation
  // called, before the runner goes on to the next line.
  ASSERT_TRUE(runner.Parse("click Canvas/Play\n"
                           "expect-field UiPickProbe.last 3\n"
                           "click Canvas/Over\n"
                           "expect-field UiPickProbe.last 2\n",
                           error))
      << error;
  EXPECT_TRUE(runner.Run(*app, failure)) << failure;
  EXPECT_EQ(g_picks, (std::vector<int>{3, 2}));

  plat::ScriptRunner hidden;
  // Parsing succeeds because the path is looked up only when the script runs. Then the inactive
  // button makes the run fail, and the message has to name the path.
  ASSERT_TRUE(hidden.Parse("click Canvas/Hidden\n", error)) << error;
  EXPECT_FALSE(hidden.Run(*app, failure));
  EXPECT_NE(failure.find("Canvas/Hidden"), std::string::npos) << failure;
}

#ifdef UI_TEST_WORLD
// ---- the world under the UI ------------------------------------------------

TEST_F(UiTest, PressesBesideTheUiReachCollidersAndWorldCanvasesTakeClicks) {
  Open("WorldPress");
  auto presses = [&](const char* path) { return Find(path)->Get<UiPressProbe>()->presses; };
  // Camera: 10 units tall on 1080 pixels, so 108 pixels a unit from the centre.
  const Vec2 target{960 + 3 * 108, 540}, behind{960 - 3 * 108, 540}, sign{960, 840};
  ASSERT_TRUE(app->ScreenPointOf(Find("Target")).has_value());
  EXPECT_NEAR(app->ScreenPointOf(Find("Target"))->x, target.x, 0.01f);
  EXPECT_NEAR(app->ScreenPointOf(Find("Target"))->y, target.y, 0.01f);
  ASSERT_TRUE(app->ScreenPointOf(Find("Board/Sign")).has_value());
  EXPECT_NEAR(app->ScreenPointOf(Find("Board/Sign"))->x, sign.x, 0.01f);
  EXPECT_NEAR(app->ScreenPointOf(Find("Board/Sign"))->y, sign.y, 0.01f);

  Click(target, target);
  EXPECT_EQ(presses("Target"), 1);
  Click(behind, behind);
  EXPECT_EQ(presses("Behind"), 0) << "the UI image over it takes the press";
  Click(sign, sign);
  // The sign's button sits on a canvas in the world and is clicked like any other; the press must
  // not also count for the collider checked below.
  EXPECT_EQ(g_picks, std::vector<int>{4});
  EXPECT_EQ(presses("Target"), 1);

  plat::ScriptRunner runner;
  std::string error, failure;
  // Two objects carry this probe, so the field is named with its object. The 2 is the earlier
  // click on Target plus the one made by the script.
  ASSERT_TRUE(runner.Parse("click Target\nexpect-field Target:UiPressProbe.presses 2\n", error)) << error;
  EXPECT_TRUE(runner.Run(*app, failure)) << failure;
}
#endif

}  // namespace
