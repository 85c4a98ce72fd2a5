/*
 * Shows one online board at a time and lets the player pick a ghost from it. A change of map or of
 * controls filter drops the selection, calls Ask to fetch that board and redraws with Show. Boards
 * keeps the results: Rows, RowAt and Show look them up afresh by level, map and filter, so a late
 * answer appears on a following frame. While the panel is open, each frame runs Steer to read the
 * keys, then Show to draw. Focus and selection share one numbering, the Item values, and Show ends
 * by placing the frame from them.
 */
#include "game/menu/MapBoard.h"

#include <algorithm>

#include "game/data/RunChoice.h"
#include "game/data/RunRecords.h"
#include "game/services/Boards.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputDevice.h"
#include "platform/input/KeyMap.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Catalog.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace {

constexpr int kMaps = 10;
// The server's names of the controls; "" is the board of all of them.
const char* const kFilters[] = {"", "keys", "touch", "controller"};
// These run in step with kFilters: filter_ indexes both, and NextControls wraps at 4, so a filter
// added to one needs its place in the other and in that wrap.
const char* const kFilterNames[] = {plat::N_("All controls"), plat::N_("Keys"), plat::N_("Touch"),
                                    plat::N_("Controller")};
// An entry's controls as its row says them.
const char* ControlsWord(const std::string& c) {
  if (c == "keys") return plat::N_("keys");
  if (c == "touch") return plat::N_("touch");
  if (c == "controller") return plat::N_("controller");
  return "";
}

const plat::Color kRow{0x4a / 255.f, 0x2a / 255.f, 0x10 / 255.f, 1};
const plat::Color kMine{0x1d / 255.f, 0x6a / 255.f, 0x1d / 255.f, 1};
// The row whose ghost is raced here: the tint a friend's ghost is drawn in too.
const plat::Color kPicked{0x1a / 255.f, 0x4a / 255.f, 0x9a / 255.f, 1};

// A null entry blanks its row, which clears text left from a longer board. The picked colour wins
// over the player's own. When the controls are not known, the message uses a form without {3},
// matching the Word that is then not added.
void Row(plat::UIText* t, const Boards::BoardEntry* e, bool picked) {
  if (!t) return;
  if (!e) {
    t->SetText("");
    return;
  }
  t->color = picked ? kPicked : e->mine ? kMine : kRow;
  const char* word = ControlsWord(e->controls);
  plat::Message m(*word ? (picked ? plat::N_("\u25B6 {0}. {1}  {2}  {3}") : plat::N_("{0}. {1}  {2}  {3}"))
                        : (picked ? plat::N_("\u25B6 {0}. {1}  {2}") : plat::N_("{0}. {1}  {2}")));
  m.Number(e->rank).Text(e->name).Text(RunRecords::ClockText(e->timeMs / 1000.0));
  if (*word) m.Word(word);
  t->Say(m);
}

// The focus frame reaches this far around what it rests on.
constexpr float kFrameMargin = 10;
// Behind a row it is a soft band; behind a button a brighter halo.
const plat::Color kRowFrame{1, 0.93f, 0.55f, 0.75f};
const plat::Color kButtonFrame{1, 0.85f, 0.2f, 0.9f};

}  // namespace

void MapBoard::Reflect(plat::ClassBuilder<MapBoard>& c) {
  c.Field("openButton", &MapBoard::openButton)
      .Field("panel", &MapBoard::panel)
      .Field("mapLabel", &MapBoard::mapLabel)
      .Field("filterLabel", &MapBoard::filterLabel)
      .Field("rankLabel", &MapBoard::rankLabel)
      .Field("status", &MapBoard::status)
      .Field("topRows", &MapBoard::topRows)
      .Field("aroundRows", &MapBoard::aroundRows)
      .Field("closeButton", &MapBoard::closeButton)
      .Field("previousButton", &MapBoard::previousButton)
      .Field("nextButton", &MapBoard::nextButton)
      .Field("filterButton", &MapBoard::filterButton)
      .Field("raceButton", &MapBoard::raceButton)
      .Field("raceLabel", &MapBoard::raceLabel)
      .Field("focusFrame", &MapBoard::focusFrame)
      .Op("OpenBoard", &MapBoard::OpenBoard)
      .Op("CloseBoard", &MapBoard::CloseBoard)
      .Op("StepMap", &MapBoard::StepMap)
      .Op("NextControls", &MapBoard::NextControls)
      .Op("TapRows", &MapBoard::TapRows)
      .Op("RaceSelected", &MapBoard::RaceSelected);
}

MapBoard* MapBoard::current_ = nullptr;

void MapBoard::OnEnable() {
  current_ = this;
  if (openButton) openButton->SetActive(Boards::Enabled());
  if (panel) panel->SetActive(false);
}

// Disabling the board while it is open skips CloseBoard, so the key map's navigating mode is ended
// here too.
void MapBoard::OnDisable() { plat::KeyMap::SetNavigating(false); }

void MapBoard::OnDestroy() {
  if (current_ == this) current_ = nullptr;
}

// activeInHierarchy also rules out a panel hidden by a parent, so the back key is left to others
// when no board can be seen.
bool MapBoard::BackKey() {
  if (!current_ || !current_->panel || !current_->panel->activeInHierarchy()) return false;
  current_->CloseBoard();
  return true;
}

void MapBoard::OnFrame() {
  if (!panel || !panel->activeSelf()) return;
  Steer();
  // Steer may have closed the panel, by Return on the close button, so it is tested again before
  // drawing.
  if (panel && panel->activeSelf()) Show();
}

void MapBoard::OpenBoard() {
  if (!Boards::Enabled() || !panel) return;
  // A last map outside 0-9 opens the first map. The filter is not reset, so it stays as it was
  // last left.
  map_ = RunChoice::map >= 0 && RunChoice::map < kMaps ? RunChoice::map : 0;
  focus_ = Top;
  selected_ = -1;
  panel->SetActive(true);
  plat::KeyMap::SetNavigating(true);
  Ask();
  Show();
}

void MapBoard::CloseBoard() {
  if (panel) panel->SetActive(false);
  plat::KeyMap::SetNavigating(false);
}

void MapBoard::StepMap(int delta) {
  // C++'s remainder keeps the sign, so 10 is added before the second one: from map 0 a step of -1
  // gives -1, then 9.
  map_ = ((map_ + delta) % kMaps + kMaps) % kMaps;
  selected_ = -1;
  Ask();
  Show();
}

void MapBoard::NextControls() {
  filter_ = (filter_ + 1) % 4;
  selected_ = -1;
  Ask();
  Show();
}

// Counts the rows that have both an entry and a text to show it, so an index below the result is
// good for both lists. A board still loading or failed counts as 0.
int MapBoard::Rows(int column) const {
  const Boards::Board* b = Boards::BoardOf(RunChoice::level, map_, kFilters[filter_]);
  if (!b || b->failed) return 0;
  return column == 0 ? int(std::min(b->top.size(), topRows.size()))
                     : int(std::min(b->around.size(), aroundRows.size()));
}

// Item numbers carry column and place: 203 is the fourth row around the player's rank, 102 the
// third at the top. Buttons, -1 and rows beyond the entries give null. The pointer leads into the
// list Boards holds, so callers look it up again rather than keep it.
const Boards::BoardEntry* MapBoard::RowAt(int item) const {
  const Boards::Board* b = Boards::BoardOf(RunChoice::level, map_, kFilters[filter_]);
  if (!b || b->failed || item < Top) return nullptr;
  const auto& list = item >= Around ? b->around : b->top;
  const int k = item - (item >= Around ? Around : Top);
  return k < Rows(item >= Around ? 1 : 0) ? &list[size_t(k)] : nullptr;
}

plat::SceneObject* MapBoard::ObjectOf(int item) const {
  switch (item) {
    case Close: return closeButton;
    case Previous: return previousButton;
    case Next: return nextButton;
    case Filter: return filterButton;
    case Race: return raceButton ? raceButton->object() : nullptr;
    default: break;
  }
  const auto& rows = item >= Around ? aroundRows : topRows;
  const int k = item - (item >= Around ? Around : Top);
  return k >= 0 && k < int(rows.size()) && rows[size_t(k)] ? rows[size_t(k)]->object() : nullptr;
}

// Moving to a button keeps the selected row, which is how the race button knows which ghost to act
// on.
void MapBoard::Focus(int item) {
  focus_ = item;
  if (item >= Top) selected_ = item;
}

void MapBoard::TapRows(int column) {
  const auto& rows = column == 0 ? topRows : aroundRows;
  const plat::Vec2 at = plat::Input::PointerPosition();
  for (int k = 0; k < Rows(column); ++k) {
    auto* r = rows[size_t(k)] ? rows[size_t(k)]->object()->Get<plat::UIRect>() : nullptr;
    if (r && r->ScreenRect().Contains(at)) {
      Focus((column == 0 ? Top : Around) + k);
      Show();
      return;
    }
  }
}

void MapBoard::RaceSelected() {
  const Boards::BoardEntry* e = RowAt(selected_);
  if (!e) return;
  const auto pick = Boards::PickOf(RunChoice::level, map_);
  // Runs are compared by id, so choosing the ghost already picked takes the pick back, and
  // choosing another replaces it.
  if (pick && pick->run == e->run)
    Boards::ClearPick(RunChoice::level, map_);
  else
    Boards::SetPick(RunChoice::level, map_, *e);
  Show();
}

// The arrows (a pad's d-pad while the board is open) move the focus: along
// the buttons at the head, down and up a column of rows, across between the
// columns, and from the rows around the player's rank to the race button.
void MapBoard::Steer() {
  using plat::Input;
  using plat::Key;
  const int top = Rows(0), around = Rows(1);
  // Rows that went away (another map, another filter) leave the focus on the
  // nearest; while a board loads it waits where it is.
  if (top + around > 0) {
    // With 3 rows around, a focus of 207 moves to 202. When a column is empty the focus goes to
    // the other, which the test above has shown to hold a row.
    if (focus_ >= Around && focus_ - Around >= around) focus_ = around ? Around + around - 1 : Top;
    if (focus_ >= Top && focus_ < Around && focus_ - Top >= top) focus_ = top ? Top + top - 1 : Around;
  }
  // A row the focus rests on is the one the race button acts on: the top
  // row as the board opens, the one the keys moved to, the one tapped.
  if (focus_ >= Top && RowAt(focus_)) selected_ = focus_;

  // Close, Previous, Next and Filter come before Race in Item, and the clamps for Left and Right
  // rely on their order along the head.
  const bool head = focus_ < Race;
  int to = focus_;
  if (Input::KeyWentDown(Key::Left)) {
    if (head) to = std::max(int(Close), focus_ - 1);
    else if (focus_ >= Around && top) to = Top + std::min(focus_ - Around, top - 1);
    else if (focus_ == Race && top) to = Top + top - 1;
  } else if (Input::KeyWentDown(Key::Right)) {
    // Crossing keeps the row's place where it can: from 107 with 5 rows around it lands on 204,
    // the last. With none around it goes to the race button.
    if (head) to = std::min(int(Filter), focus_ + 1);
    else if (focus_ >= Top && focus_ < Around) to = around ? Around + std::min(focus_ - Top, around - 1) : Race;
  } else if (Input::KeyWentDown(Key::Down)) {
    // Filter leads down to the rows around the player's rank, or to the race button if there are
    // none; the other three lead to the top rows first.
    if (head) to = focus_ == Filter ? (around ? Around : Race) : top ? Top : around ? Around : focus_;
    else if (focus_ >= Around) to = focus_ - Around + 1 < around ? focus_ + 1 : Race;
    else if (focus_ >= Top) to = focus_ - Top + 1 < top ? focus_ + 1 : focus_;
  } else if (Input::KeyWentDown(Key::Up)) {
    if (focus_ == Race) to = around ? Around + around - 1 : Filter;
    else if (focus_ >= Around) to = focus_ > Around ? focus_ - 1 : Filter;
    else if (focus_ >= Top) to = focus_ > Top ? focus_ - 1 : Previous;
  } else if (Input::KeyWentDown(Key::Return)) {
    Activate();
    return;
  }
  if (to != focus_) Focus(to);
}

void MapBoard::Activate() {
  switch (focus_) {
    case Close: CloseBoard(); return;
    case Previous: StepMap(-1); return;
    case Next: StepMap(1); return;
    case Filter: NextControls(); return;
    case Race: RaceSelected(); return;
    default:
      selected_ = focus_;
      RaceSelected();
  }
}

// The frame sits behind the selected row, and behind the focused button
// while keys or a pad are in hand (a finger has no focus to show).
void MapBoard::ShowFocus() {
  if (!focusFrame) return;
  const bool keys = plat::InputDevice::Last() != plat::InputKind::Touch;
  const int item = keys ? focus_ : selected_;
  plat::SceneObject* o = item >= 0 ? ObjectOf(item) : nullptr;
  plat::UIRect* to = o ? o->Get<plat::UIRect>() : nullptr;
  plat::UIRect* frame = focusFrame->Get<plat::UIRect>();
  // Where the layout in use puts it (the roomy one moves and sizes the buttons).
  const plat::ui::Placement at = o ? plat::ui::PlacementOf(*o) : plat::ui::Placement{};
  const bool shown = to && frame && o->activeSelf() && (item < Top || RowAt(item) != nullptr);
  if (focusFrame->activeSelf() != shown) focusFrame->SetActive(shown);
  if (!shown) return;
  frame->anchorMin = at.anchorMin;
  frame->anchorMax = at.anchorMax;
  frame->pivot = at.pivot;
  // A row's band stays within its line; a button's halo reaches around it.
  const float grow = 2 * kFrameMargin;
  // The margin counts on both sides, so a 200 by 40 button gets a 220 by 60 frame, and a row of
  // that size 220 by 40.
  frame->size = item >= Top ? plat::Vec2{at.size.x + grow, at.size.y} : plat::Vec2{at.size.x + grow, at.size.y + grow};
  focusFrame->SetLocalPosition({at.offset.x, at.offset.y, o->localPosition().z});
  if (auto* img = focusFrame->Get<plat::UIImage>()) img->color = item >= Top ? kRowFrame : kButtonFrame;
}

void MapBoard::Ask() { Boards::FetchBoard(RunChoice::level, map_, kFilters[filter_]); }

void MapBoard::Show() {
  if (mapLabel)
    mapLabel->Say(plat::Message(plat::N_("Level {0}, map {1}")).Number(RunChoice::level + 1).Number(map_ + 1));
  if (filterLabel) filterLabel->Say(plat::Message(kFilterNames[filter_]));
  const Boards::Board* b = Boards::BoardOf(RunChoice::level, map_, kFilters[filter_]);
  const bool none = !b || b->failed;
  const auto pick = Boards::PickOf(RunChoice::level, map_);
  auto picked = [&](const Boards::BoardEntry* e) { return e && pick && e->run == pick->run; };
  for (size_t i = 0; i < topRows.size(); ++i) {
    const Boards::BoardEntry* e = !none && i < b->top.size() ? &b->top[i] : nullptr;
    Row(topRows[i], e, picked(e));
  }
  for (size_t i = 0; i < aroundRows.size(); ++i) {
    const Boards::BoardEntry* e = !none && i < b->around.size() ? &b->around[i] : nullptr;
    Row(aroundRows[i], e, picked(e));
  }
  const Boards::BoardEntry* chosen = RowAt(selected_);
  if (raceButton) {
    // The button goes away with an empty or unloaded board, and stays but takes no press while no
    // row is selected.
    raceButton->object()->SetActive(!none && !b->top.empty());
    raceButton->interactable = chosen != nullptr;
  }
  if (raceLabel) {
    raceLabel->Say(plat::Message(picked(chosen) ? plat::N_("Stop racing this ghost") : plat::N_("Race this ghost")));
    raceLabel->color.a = chosen ? 1.f : 0.45f;
  }
  if (rankLabel) {
    if (none)
      rankLabel->SetText("");
    else if (b->rank > 0)
      rankLabel->Say(plat::Message(plat::N_("Your rank: {0} of {1}")).Number(b->rank).Number(b->total));
    else
      rankLabel->Say(plat::Message(plat::N_("No time of yours here yet")));
  }
  if (status) {
    // The first case that holds wins: a pick already made for this map is named even when a row is
    // selected, and the hint to choose one appears only without a pick.
    if (!b)
      status->Say(plat::Message(plat::N_("Loading the board…")));
    else if (b->failed)
      status->Say(plat::Message(plat::N_("Boards offline")));
    else if (b->top.empty())
      status->Say(plat::Message(plat::N_("No times on this board yet")));
    else if (pick)
      status->Say(plat::Message(plat::N_("On this map you race {0}'s ghost")).Text(pick->name));
    else if (!chosen)
      status->Say(plat::Message(plat::N_("Choose a row to race that ghost on this map")));
    else
      status->SetText("");
  }
  ShowFocus();
}

PLAT_REGISTER(MapBoard);
