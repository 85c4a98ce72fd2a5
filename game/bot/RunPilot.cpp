#include "game/bot/RunPilot.h"
#include "game/data/Tags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

constexpr float kColumnWidth = 0.1f;
constexpr float kOpen = 1e9f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kStepUp = 0.2f;     // a rise the body walks up (slopes), per frame
constexpr float kStepDown = 0.3f;   // a drop it follows without leaving the ground
constexpr int kMaxHits = 32;
constexpr int kFollowDown = 60;     // frames a plan is followed past its horizon, until it lands
constexpr float kSlopeTan = RunTuning::kSlopeTan;

// A plan that fails scores by when it fails: later leaves time for another plan.
constexpr int kFail = -100000;
constexpr int kDeath = kFail - 100;  // a hazard, or the bottom of the level
constexpr int kStuck = kFail;        // a wall it cannot walk up

void Collect(plat::SceneObject* o, std::vector<plat::Collider*>& out) {
  for (auto* c : o->GetAll<plat::Collider>()) out.push_back(c);
  for (auto* ch : o->children())
    if (ch->activeSelf()) Collect(ch, out);
}

}  // namespace

bool RunPilot::MeasureBody(plat::SceneObject* character, Body& body) {
  std::vector<plat::Collider*> colliders;
  Collect(character, colliders);
  bool any = false;
  plat::Vec3 p = character->position();
  for (auto* c : colliders) {
    if (c->isTrigger || !c->enabled()) continue;
    plat::WorldRect r = c->WorldBounds();
    float l = r.x - p.x, b = r.y - p.y, rt = r.x + r.w - p.x, t = r.y + r.h - p.y;
    if (auto* poly = dynamic_cast<plat::PolygonCollider*>(c); poly && !poly->points.empty()) {
      // The flat of the bottom: the points on the lowest line.
      float low = 1e9f, l0 = 1e9f, r0 = -1e9f, l1 = 1e9f, r1 = -1e9f;
      for (const plat::Vec2& q : poly->points) low = std::min(low, q.y);
      for (const plat::Vec2& q : poly->points) {
        l1 = std::min(l1, q.x), r1 = std::max(r1, q.x);
        if (q.y < low + 1e-3f) l0 = std::min(l0, q.x), r0 = std::max(r0, q.x);
      }
      body.corner = std::max(body.corner, std::min(l0 - l1, r1 - r0));
    }
    if (!any) {
      body.left = l, body.bottom = b, body.right = rt, body.top = t;
      any = true;
    } else {
      body.left = std::min(body.left, l), body.bottom = std::min(body.bottom, b);
      body.right = std::max(body.right, rt), body.top = std::max(body.top, t);
    }
  }
  return any;
}

RunPilot::Column RunPilot::Scan(float x) const {
  struct Event {
    float y;
    bool top;
    bool deadly;
  };
  std::vector<Event> events;
  // Down: every surface a falling point meets, entering a solid.
  float y = scanTop_;
  for (int i = 0; i < kMaxHits; ++i) {
    auto hit = plat::Physics::ObserveRayCast({x, y}, {0, -1}, y - scanBottom_, solidMask_);
    if (!hit) break;
    events.push_back({hit->point.y, true, hit->collider->object()->CompareTag(Tags::kDead)});
    y = hit->point.y - 0.01f;
    if (y <= scanBottom_) break;
  }
  // Up: every underside, leaving a solid on the way down.
  y = scanBottom_;
  for (int i = 0; i < kMaxHits; ++i) {
    auto hit = plat::Physics::ObserveRayCast({x, y}, {0, 1}, scanTop_ - y, solidMask_);
    if (!hit) break;
    events.push_back({hit->point.y, false, false});
    y = hit->point.y + 0.01f;
    if (y >= scanTop_) break;
  }
  // From the top down; at one height a thin edge is entered, then left.
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.y != b.y) return a.y > b.y;
    return a.top && !b.top;
  });
  Column c;
  int inside = 0;
  float ceiling = kOpen;
  for (auto& e : events) {
    if (e.top) {
      if (inside == 0) c.gaps.push_back({e.y, ceiling, e.deadly});
      ++inside;
    } else if (inside > 0 && --inside == 0) {
      ceiling = e.y;
    }
  }
  if (inside == 0) c.gaps.push_back({-kOpen, ceiling, false});
  std::reverse(c.gaps.begin(), c.gaps.end());
  return c;
}

const RunPilot::Column& RunPilot::ColumnAt(float x) {
  int64_t key = int64_t(std::floor(x / kColumnWidth));
  if (columns_.empty()) columnBase_ = key - 256;
  if (key < columnBase_) {
    // Grow to the left (rare: the run goes right).
    size_t grow = size_t(columnBase_ - key) + 256;
    columns_.insert(columns_.begin(), grow, Column{});
    columnScanned_.insert(columnScanned_.begin(), grow, 0);
    columnBase_ -= int64_t(grow);
  }
  size_t i = size_t(key - columnBase_);
  if (i >= columns_.size()) {
    columns_.resize(i + 1024);
    columnScanned_.resize(i + 1024, 0);
  }
  if (!columnScanned_[i]) {
    columns_[i] = Scan((float(key) + 0.5f) * kColumnWidth);
    columnScanned_[i] = 1;
  }
  return columns_[i];
}

const RunPilot::Gap* RunPilot::GapAt(float x, float y) {
  for (const Gap& g : ColumnAt(x).gaps)
    if (g.floor <= y && y < g.ceiling) return &g;
  return nullptr;
}

void RunPilot::FindItems(const Body& body) {
  items_.clear();
  plat::Vec2 p = body.position;
  float reach = tuning_.sprintSpeed * (tuning_.horizon + kFollowDown / 60.0f) + 2;
  for (plat::Collider* c : plat::Physics::ObserveBox({p.x - 2, p.y - 25}, {p.x + reach, p.y + 25})) {
    const std::string& tag = c->object()->tag();
    Item::Kind kind;
    if (tag == Tags::kDead) kind = Item::Hazard;
    else if (!c->isTrigger) continue;
    else if (tag == Tags::kCarrot) kind = Item::Carrot;
    else if (tag == Tags::kCup) kind = Item::Cup;
    else if (tag == Tags::kSpring) kind = Item::Spring;
    else if (tag == Tags::kFinish) kind = Item::Goal;
    else continue;
    plat::WorldRect r = c->WorldBounds();
    // Hazards are given a margin: the model is not the physics.
    float m = kind == Item::Hazard ? 0.1f : 0;
    items_.push_back({kind, {r.x - m, r.y - m, r.x + r.w + m, r.y + r.h + m}});
  }
  // A plan tracks what it took in 64 bits: keep the nearest.
  if (items_.size() > 64) {
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.box.x0 < b.box.x0; });
    items_.resize(64);
  }
}

RunPilot::Support RunPilot::SupportAt(const Body& body, float x, float bottom, float rise) {
  // Three columns across the body: its edges and its middle. The body tilts
  // on slopes, so an edge column may lie up to a slope's rise above the
  // middle's floor and still carry it.
  float mid = (body.left + body.right) / 2, half = (body.right - body.left) / 2 - std::max(0.02f, body.corner);
  Support s;
  for (float dx : {-half, 0.0f, half}) {
    float slack = std::fabs(dx) * kSlopeTan;
    const Gap* g = GapAt(x + mid + dx, bottom + rise + slack);
    if (!g) {
      s.blocked = true;
      continue;
    }
    float carried = g->floor - slack;
    if (carried > s.floor) s.floor = carried, s.deadly = g->deadly;
    s.ceiling = std::min(s.ceiling, g->ceiling);
  }
  return s;
}

int RunPilot::Run(const Body& body, const Plan& plan, State st, int from, std::vector<State>* trail, Outcome* out) {
  float x = st.x;
  int score = st.score;
  // Where a failing plan ends and what it took on the way, for the caller that asks.
  auto fail = [&](int failed) {
    if (out) out->failX = x, out->taken = score;
    return failed;
  };
  float y = st.y, vy = st.vy;
  bool grounded = st.grounded;
  uint64_t used = st.used;
  int frames = int(std::lround(tuning_.horizon * 60));
  // A jump late in the horizon is followed down to where it lands: whether it
  // comes down on a hazard is settled the moment it leaves the ground.
  int last = frames + kFollowDown;
  for (int k = from; k < last; ++k) {
    if (trail && k <= frames) trail->push_back({x, y, vy, grounded, score, used});
    if (k >= frames && grounded) break;
    bool jumping = k == plan.jumpFrame;
    // Not a plan that can be played (the first frame's jump was checked by the game's own test).
    if (jumping && (!grounded || (k > 0 && !CanJump(body, x, y)))) return kFail * 2;
    // Physics first, then the run moves the body right, as a frame does.
    if (!grounded) {
      vy += body.gravity * kFrame;
      float ny = y + vy * kFrame;
      Support s = SupportAt(body, x, y + body.bottom, 0.05f);
      if (vy <= 0 && ny + body.bottom <= s.floor) {
        if (s.deadly) return fail(kDeath + k * 10);
        ny = s.floor - body.bottom;
        vy = 0;
        grounded = true;
        if (out && plan.jumpFrame >= 0 && k > plan.jumpFrame && out->landed < 0) out->landed = k;
      } else if (vy > 0 && ny + body.top > s.ceiling) {
        ny = s.ceiling - body.top, vy = 0;
      }
      y = ny;
    }
    x += plan.speed * kFrame;
    Support s = SupportAt(body, x, y + body.bottom, grounded ? kStepUp : 0.05f);
    if (s.blocked) return fail(kStuck + k * 10);  // a wall ahead
    if (grounded) {
      if (s.ceiling < y + body.top - 0.05f) return fail(kStuck + k * 10);
      if (s.floor < y + body.bottom - kStepDown) {
        grounded = false;
        vy = 0;
      } else {
        if (s.deadly) return fail(kDeath + k * 10);
        y = s.floor - body.bottom;
      }
    }
    // The game sets the jump's speed in its frame update, after the physics
    // step: the body leaves the ground a frame after the key, having run on.
    if (jumping) {
      vy = tuning_.jumpSpeed;
      grounded = false;
    }
    if (y + body.bottom < scanBottom_ + 1) return fail(kDeath + k * 10);
    Box me{x + body.left, y + body.bottom, x + body.right, y + body.top};
    for (size_t i = 0; i < items_.size(); ++i) {
      const Item& it = items_[i];
      uint64_t bit = uint64_t(1) << i;
      if ((used & bit) || !me.Overlaps(it.box)) continue;
      switch (it.kind) {
        case Item::Hazard: return fail(kDeath + k * 10);
        case Item::Goal: return score + 1000;
        case Item::Carrot: score += 20; break;
        case Item::Cup: score += 200; break;
        case Item::Spring:
          vy = tuning_.springSpeed;
          grounded = false;
          break;
      }
      used |= bit;
    }
  }
  if (trail && trail->size() <= size_t(frames)) trail->push_back({x, y, vy, grounded, score, used});
  if (!grounded) {
    // Still in the air: falling into nothing, or onto a hazard, is a death
    // that is merely not over yet.
    const Gap* g = GapAt(x + (body.left + body.right) / 2, y + body.bottom + 0.05f);
    if (!g || g->floor <= -kOpen / 2 || g->deadly) return fail(kDeath + last * 10);
  }
  return score;
}

bool RunPilot::CanJump(const Body& body, float x, float y) {
  float cx = x + body.groundCheck.x, cy = y + body.groundCheck.y;
  for (float dx : {-body.reach * 0.8f, 0.0f, body.reach * 0.8f})
    if (const Gap* g = GapAt(cx + dx, cy + 0.05f); g && g->floor >= cy - body.reach) return true;
  return false;
}

// Near the ground and not on the way up from a jump just made.
bool RunPilot::OnGround(const Body& body) { return body.grounded && body.verticalSpeed <= 0.5f; }

void RunPilot::BeginScan(const Body& body) {
  if (scanned_) return;
  // The level around the first position seen, with room for springs above.
  scanTop_ = body.position.y + 40;
  scanBottom_ = body.position.y - 40;
  scanned_ = true;
  solidMask_ = 0;
  if (plat::World* w = plat::World::Current()) {
    const auto& layers = w->settings().layers;
    for (size_t i = 0; i < layers.size() && i < 16; ++i)
      if (layers[i] != Layers::kUI && layers[i] != Layers::kPlayer) solidMask_ |= 1 << i;
  }
}

RunPilot::Decision RunPilot::Decide(const Body& body) {
  BeginScan(body);
  FindItems(body);
  // Candidate jumps every other frame up to 1 s ahead, and the jump the last
  // choice planned, now one frame nearer. In the air this is the next jump:
  // with too short a reach a sprint could not see its take-off past the
  // landing, and slowing down (and dying later) would look better.
  constexpr int kLatest = 60;
  // When sprinting straight on fails, a plan that gets past (it lands, and
  // what it dies on lies further on), or lives to the horizon, scores as
  // passing with its pickups: the next obstacle gets a jump of its own.
  // Scored by when it fails, the latest jump would win, as it dies latest,
  // and the press would sit at the late edge of its window; and walking,
  // which sees less far in the same time, would look safer than sprinting.
  constexpr int kPass = kFail / 2;
  bool blocked = false;
  bool canJump = OnGround(body);
  struct Tried {
    float speed;
    int jumpFrame;
    int score;
  };
  std::vector<Tried> tried;
  State start{body.position.x, body.position.y, body.verticalSpeed, OnGround(body), 0, 0};
  std::vector<State> trail;
  int frames = int(std::lround(tuning_.horizon * 60));
  for (float speed : {tuning_.sprintSpeed, tuning_.runSpeed}) {
    // A jump plan runs as the plan without one up to its jump: share that.
    trail.clear();
    Outcome ahead;
    int straight = Run(body, {speed, -1}, start, 0, &trail, &ahead);
    if (speed == tuning_.sprintSpeed) blocked = straight < 0;
    auto judged = [&](int score, const Outcome* o) {
      if (!blocked) return score;
      if (score >= 0) return kPass + score;
      if (o && straight < 0 && o->landed >= 0 && o->failX > ahead.failX + 0.3f) return kPass + o->taken;
      return score;
    };
    tried.push_back({speed, -1, judged(straight, nullptr)});
    if (speed == tuning_.sprintSpeed && straight >= 0 && trail.size() > size_t(frames)) {
      // Sprinting straight on is safe: a jump could only do better by taking
      // a pickup that this run passes by.
      const State& end = trail.back();
      bool missed = false;
      for (size_t i = 0; i < items_.size() && i < 64; ++i) {
        const Item& it = items_[i];
        if ((it.kind == Item::Carrot || it.kind == Item::Cup) && it.box.x0 < end.x + body.right &&
            !(end.used & (uint64_t(1) << i)))
          missed = true;
      }
      if (!missed) {
        planned_ = -1;
        return {true, false, straight};
      }
    }
    auto jumpAt = [&](int jf) {
      int score = judged(straight, nullptr);
      if (jf < int(trail.size())) {
        Outcome o;
        score = judged(Run(body, {speed, jf}, trail[size_t(jf)], jf, nullptr, &o), &o);
      }
      tried.push_back({speed, jf, score});
    };
    for (int jf = canJump ? 0 : 2; jf <= kLatest; jf += 2) jumpAt(jf);
    if (planned_ > 0 && (planned_ - 1) % 2 == 1) jumpAt(planned_ - 1);
  }
  int top = tried.front().score;
  for (auto& t : tried) top = std::max(top, t.score);
  // Sprint when it does as well; then no jump, or the jump already planned;
  // else the middle of the first stretch of equally good jump times, so the
  // jump has room on both sides when the run drifts from the model.
  float speed = tuning_.runSpeed;
  for (auto& t : tried)
    if (t.score == top && t.speed == tuning_.sprintSpeed) speed = tuning_.sprintSpeed;
  auto good = [&](int jf) {
    for (auto& t : tried)
      if (t.speed == speed && t.jumpFrame == jf) return t.score == top;
    return false;
  };
  int jump = -1;
  if (!good(-1)) {
    // A plan is kept once its stretch was seen to its end; before that, the
    // middle moves on as more of the stretch comes into sight.
    if (planned_ > 0 && plannedWhole_ && good(planned_ - 1)) {
      jump = planned_ - 1;
    } else {
      int first = -1, last = -1;
      for (int jf = canJump ? 0 : 2; jf <= kLatest; jf += 2) {
        if (good(jf)) {
          if (first < 0) first = jf;
          last = jf;
        } else if (first >= 0) {
          break;
        }
      }
      jump = first < 0 ? -1 : (first + last) / 2;
      plannedWhole_ = first >= 0 && last < kLatest;
    }
  }
  planned_ = jump;
  return {speed == tuning_.sprintSpeed, jump == 0, top};
}

RunPilot::Reach RunPilot::JumpWindows(const Body& body, float speed, int latest, float seeUpTo) {
  BeginScan(body);
  FindItems(body);
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& it) { return it.box.x0 > seeUpTo; }),
               items_.end());
  Reach r;
  for (const Item& it : items_)
    if (it.kind == Item::Hazard) r.hazards.push_back(it.box.x0);
  State start{body.position.x, body.position.y, body.verticalSpeed, OnGround(body), 0, 0};
  std::vector<State> trail;
  Outcome straight;
  r.fails = Run(body, {speed, -1}, start, 0, &trail, &straight) < 0;
  r.failX = straight.failX;
  r.clears.assign(size_t(latest) + 1, 0);
  if (!r.fails) return r;
  for (int jf = 0; jf <= latest && jf < int(trail.size()); ++jf) {
    if (jf == 0 && !start.grounded) continue;
    Outcome o;
    int score = Run(body, {speed, jf}, trail[size_t(jf)], jf, nullptr, &o);
    // Landing short of the obstacle and running into it fails at the same place.
    r.clears[size_t(jf)] = score >= 0 || (o.landed >= 0 && o.failX > r.failX + 0.3f);
  }
  return r;
}
