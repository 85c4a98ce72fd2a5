/*
 * Cleans point lists and cuts outlines into convex pieces, with functions that share no state.
 * Collider building runs Weld, DropCollinear, an area check on the ConvexHull, then Decompose,
 * whose pieces pass through ConvexHull once more. Most tests rest on the sign of Cross, so winding
 * matters: Decompose first turns its copy counter-clockwise, since its ear test takes only left
 * turns.
 */
#include "platform/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace plat::geom {
namespace {

// Twice the signed area of triangle o, a, b, positive for a left turn at a: (0,0), (1,0), (1,1)
// gives 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
float Dist2(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  // Counter-clockwise triangle; points on an edge count as inside, so an ear
  // touching another corner is rejected.
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

}  // namespace

float SignedArea(const std::vector<Vec2>& poly) {
  double a = 0;
  for (size_t i = 0, n = poly.size(); i < n; ++i) {
    Vec2 p = poly[i], q = poly[(i + 1) % n];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return float(a / 2);
}

bool IsConvex(const std::vector<Vec2>& poly) {
  size_t n = poly.size();
  if (n < 3) return false;
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    float c = Cross(poly[i], poly[(i + 1) % n], poly[(i + 2) % n]);
    if (std::fabs(c) < 1e-9f) continue;
    int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  if (sign == 0) return false;
  // A star outline turns one way at every corner yet winds more than once.
  float turn = 0;
  // One trip round turns 2 pi either way; a five-pointed star turns 144 degrees five times, 4 pi,
  // and fails.
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = poly[(i + 1) % n] - poly[i], b = poly[(i + 2) % n] - poly[(i + 1) % n];
    turn += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
  }
  return std::fabs(std::fabs(turn) - 6.2831853f) < 0.01f;
}

std::vector<Vec2> Weld(const std::vector<Vec2>& points, float minDist, bool closed) {
  std::vector<Vec2> out;
  float m2 = minDist * minDist;
  // Measured from the last kept point, not the last input: with minDist 1, x values 0, 0.6, 1.2
  // keep 0 and 1.2.
  for (Vec2 p : points)
    if (out.empty() || Dist2(out.back(), p) > m2) out.push_back(p);
  if (closed)
    while (out.size() > 1 && Dist2(out.back(), out.front()) <= m2) out.pop_back();
  return out;
}

std::vector<Vec2> DropCollinear(const std::vector<Vec2>& poly, float tolerance) {
  std::vector<Vec2> out = poly;
  bool changed = true;
  while (changed && out.size() > 3) {
    changed = false;
    for (size_t i = 0; i < out.size() && out.size() > 3; ++i) {
      size_t n = out.size();
      Vec2 a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
      float len = std::sqrt(Dist2(a, c));
      // Twice the triangle's area over its base is b's distance from the line a-c. A zero base (a
      // spike returning on itself) is tested first, before the division.
      if (len <= 0 || std::fabs(Cross(a, b, c)) / len < tolerance) {
        out.erase(out.begin() + long(i));
        changed = true;
        break;
      }
    }
  }
  return out;
}

std::vector<Vec2> ConvexHull(std::vector<Vec2> pts) {
  std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  std::vector<Vec2> h(2 * pts.size());
  size_t k = 0;
  // Lower chain, left to right; popping on <= 0 drops straight points as well as right turns.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // Upper chain, back to the left; t keeps the pops out of the finished lower chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The walk ends on its first point again, so that copy goes. Points all on one line leave just
  // 2.
  h.resize(k - 1);
  return h;
}

// Appends to pieces without clearing it; a false return can leave triangles already clipped there,
// so a caller with a fallback clears them first.
bool Decompose(const std::vector<Vec2>& poly, int maxCorners, std::vector<std::vector<Vec2>>& pieces) {
  std::vector<Vec2> p = poly;
  if (p.size() < 3) return false;
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  if (IsConvex(p)) {
    // A fan of convex pieces sharing corner 0.
    size_t n = p.size(), step = size_t(std::max(maxCorners, 3)) - 2;
    // With maxCorners 8 and 10 corners, step is 6: corners 0 to 7, then 0, 7, 8, 9.
    for (size_t first = 1; first + 1 < n; first += step) {
      std::vector<Vec2> piece{p[0]};
      for (size_t i = first; i <= std::min(first + step, n - 1); ++i) piece.push_back(p[i]);
      pieces.push_back(std::move(piece));
    }
    return true;
  }
  // Ear clipping: O(n^2), fine for authored outlines of a few dozen corners.
  std::vector<size_t> idx(p.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  size_t guard = 0;
  while (idx.size() > 3) {
    if (++guard > 4 * p.size() * p.size()) return false;
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      size_t n = idx.size();
      Vec2 a = p[idx[(i + n - 1) % n]], b = p[idx[i]], c = p[idx[(i + 1) % n]];
      if (Cross(a, b, c) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      for (size_t j = 0; j < n && empty; ++j) {
        size_t v = idx[j];
        // Compared by index, so a different corner at the same spot still blocks the ear.
        if (v == idx[(i + n - 1) % n] || v == idx[i] || v == idx[(i + 1) % n]) continue;
        if (InTriangle(p[v], a, b, c)) empty = false;
      }
      if (!empty) continue;
      pieces.push_back({a, b, c});
      idx.erase(idx.begin() + long(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  if (Cross(p[idx[0]], p[idx[1]], p[idx[2]]) <= 0) return false;
  pieces.push_back({p[idx[0]], p[idx[1]], p[idx[2]]});
  return true;
}

}  // namespace plat::geom
