/*
 * Out-of-line math helpers: a capped step between two points, and text forms of vectors and
 * floats.
 */
#include "platform/core/Math.h"

#include <charconv>
#include <cstdio>

namespace plat {

Vec3 Vec3::MoveTowards(Vec3 from, Vec3 to, float maxStep) {
  Vec3 d = to - from;
  float len = d.Length();
  // From 0 to 10 along x with maxStep 4, d is scaled by 0.4 and the result is 4. The zero test
  // prevents a division by zero when maxStep is negative.
  if (len <= maxStep || len == 0.0f) return to;
  return from + d * (maxStep / len);
}

std::string ToText(Vec2 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
  return buf;
}

std::string ToText(Vec3 v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

std::string FloatText(float f) {
  char buf[64];
  // to_chars writes no terminator, so r.ptr marks the end.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

}  // namespace plat
