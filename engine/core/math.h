// Small value types shared by the engine and the game: 2D vectors, colours, rectangles.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace alefba {

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

// Straight (not premultiplied) RGBA in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  uint8_t R8() const { return To8(r); }
  uint8_t G8() const { return To8(g); }
  uint8_t B8() const { return To8(b); }
  uint8_t A8() const { return To8(a); }
  static uint8_t To8(float v) {
    return uint8_t(std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255));
  }
};

// Parses "#rgb", "#rrggbb" or "#rrggbbaa"; false on anything else.
bool ParseColor(const std::string& text, Color& out);

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: lower-left corner in world or canvas units (y up)
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Rotates v by `degrees` counter-clockwise.
inline Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * 3.14159265358979f / 180.f, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace alefba
