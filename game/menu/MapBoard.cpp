#include "game/menu/MapBoard.h"

#include "game/data/RunChoice.h"
#include "game/data/RunRecords.h"
#include "game/services/Boards.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Catalog.h"
#include "platform/ui/UIText.h"

namespace {

constexpr int kMaps = 10;
// The server's names of the controls; "" is the board of all of them.
const char* const kFilters[] = {"", "keys", "touch", "controller"};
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

void Row(plat::UIText* t, const Boards::BoardEntry* e) {
  if (!t) return;
  if (!e) {
    t->SetText("");
    return;
  }
  t->color = e->mine ? kMine : kRow;
  const char* word = ControlsWord(e->controls);
  if (*word)
    t->Say(plat::Message(plat::N_("{0}. {1}  {2}  {3}"))
               .Number(e->rank)
               .Text(e->name)
               .Text(RunRecords::ClockText(e->timeMs / 1000.0))
               .Word(word));
  else
    t->Say(plat::Message(plat::N_("{0}. {1}  {2}")).Number(e->rank).Text(e->name).Text(
        RunRecords::ClockText(e->timeMs / 1000.0)));
}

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
      .Op("OpenBoard", &MapBoard::OpenBoard)
      .Op("CloseBoard", &MapBoard::CloseBoard)
      .Op("StepMap", &MapBoard::StepMap)
      .Op("NextControls", &MapBoard::NextControls);
}

MapBoard* MapBoard::current_ = nullptr;

void MapBoard::OnEnable() {
  current_ = this;
  if (openButton) openButton->SetActive(Boards::Enabled());
  if (panel) panel->SetActive(false);
}

void MapBoard::OnDestroy() {
  if (current_ == this) current_ = nullptr;
}

bool MapBoard::BackKey() {
  if (!current_ || !current_->panel || !current_->panel->activeInHierarchy()) return false;
  current_->CloseBoard();
  return true;
}

void MapBoard::OnFrame() {
  if (panel && panel->activeSelf()) Show();
}

void MapBoard::OpenBoard() {
  if (!Boards::Enabled() || !panel) return;
  map_ = RunChoice::map >= 0 && RunChoice::map < kMaps ? RunChoice::map : 0;
  panel->SetActive(true);
  Ask();
  Show();
}

void MapBoard::CloseBoard() {
  if (panel) panel->SetActive(false);
}

void MapBoard::StepMap(int delta) {
  map_ = ((map_ + delta) % kMaps + kMaps) % kMaps;
  Ask();
  Show();
}

void MapBoard::NextControls() {
  filter_ = (filter_ + 1) % 4;
  Ask();
  Show();
}

void MapBoard::Ask() { Boards::FetchBoard(RunChoice::level, map_, kFilters[filter_]); }

void MapBoard::Show() {
  if (mapLabel)
    mapLabel->Say(plat::Message(plat::N_("Level {0}, map {1}")).Number(RunChoice::level + 1).Number(map_ + 1));
  if (filterLabel) filterLabel->Say(plat::Message(kFilterNames[filter_]));
  const Boards::Board* b = Boards::BoardOf(RunChoice::level, map_, kFilters[filter_]);
  const bool none = !b || b->failed;
  for (size_t i = 0; i < topRows.size(); ++i)
    Row(topRows[i], !none && i < b->top.size() ? &b->top[i] : nullptr);
  for (size_t i = 0; i < aroundRows.size(); ++i)
    Row(aroundRows[i], !none && i < b->around.size() ? &b->around[i] : nullptr);
  if (rankLabel) {
    if (none)
      rankLabel->SetText("");
    else if (b->rank > 0)
      rankLabel->Say(plat::Message(plat::N_("Your rank: {0} of {1}")).Number(b->rank).Number(b->total));
    else
      rankLabel->Say(plat::Message(plat::N_("No time of yours here yet")));
  }
  if (status) {
    if (!b)
      status->Say(plat::Message(plat::N_("Loading the board…")));
    else if (b->failed)
      status->Say(plat::Message(plat::N_("Boards offline")));
    else if (b->top.empty())
      status->Say(plat::Message(plat::N_("No times on this board yet")));
    else
      status->SetText("");
  }
}

PLAT_REGISTER(MapBoard);
