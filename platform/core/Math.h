#pragma once
#include <cmath>
#include <string>

namespace plat {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  // Moves from `from` towards `to` by at most `maxStep`, landing exactly on `to`.
  static Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep);
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

// The engine's text form of vectors, as written to the log: "(1.00, -2.50, 0.00)".
std::string ToText(Vec2 v);
std::string ToText(Vec3 v);
// Shortest decimal text of a float that reads back to the same value ("2.5", "3", "-0.05").
std::string FloatText(float f);

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace plat
