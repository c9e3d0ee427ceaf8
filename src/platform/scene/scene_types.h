#pragma once
// Small value types shared by the scene model: coordinates, colours, mouse and key modifiers.
#include <cstdint>

struct TColor {
  float R = 0, G = 0, B = 0, A = 1;
  bool operator==(const TColor&) const = default;
};

namespace clr {
inline constexpr TColor White{1, 1, 1, 1};
inline constexpr TColor Black{0, 0, 0, 1};
inline constexpr TColor Red{1, 0, 0, 1};
inline constexpr TColor Silver{0.753f, 0.753f, 0.753f, 1};
inline constexpr TColor Cream{1, 0.984f, 0.941f, 1};
}  // namespace clr

// A position or direction of a scene object; single precision like the engine's scene coordinates.
struct TGLCoordinates {
  float X = 0, Y = 0, Z = 0;
  void SetPoint(float x, float y, float z) {
    X = x;
    Y = y;
    Z = z;
  }
  bool operator==(const TGLCoordinates&) const = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and the mouse buttons held during an event.
struct TShiftState {
  bool Shift = false, Alt = false, Ctrl = false;
  bool Left = false, Right = false, Middle = false;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
