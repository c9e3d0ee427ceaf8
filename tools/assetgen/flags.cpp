#include "flags.h"

#include <functional>

namespace {

// Flags are exact geometry: each pixel averages 8 x 8 samples of the flag's colour function over
// flag coordinates u, v in 0..1.
Canvas Sampled(int w, int h, const std::function<Rgba(float u, float v)>& colour) {
  Canvas c(w, h);
  const int n = 8;
  c.Shade([&](float px, float py) {
    Rgba sum{0, 0, 0, 0};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        Rgba s = colour((px - 0.5f + (i + 0.5f) / n) / w, (py - 0.5f + (j + 0.5f) / n) / h);
        sum.r += s.r, sum.g += s.g, sum.b += s.b;
      }
    return Rgba{sum.r / (n * n), sum.g / (n * n), sum.b / (n * n), 1};
  });
  return c;
}

// A soft sheen and a thin dark edge, so the white parts stand out from a light button face.
void Finish(Canvas& c) {
  int w = c.Width(), h = c.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba p = c.Get(x, y);
      float sheen = 1.04f - 0.10f * (float(y) / h) - 0.04f * std::abs(float(x) / w - 0.35f);
      c.Set(x, y, Rgba{p.r * sheen, p.g * sheen, p.b * sheen, 1});
    }
  c.StrokeRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 1, Rgba{0.15f, 0.15f, 0.2f, 0.55f});
}

}  // namespace

Canvas DrawCzechFlag() {
  const Rgba white = Hex(0xffffff), red = Hex(0xd7141a), blue = Hex(0x11457e);
  Canvas c = Sampled(34, 24, [&](float u, float v) {
    // The blue wedge reaches from the hoist to the middle of the flag's length.
    if (u < 0.5f * (1 - std::abs(v - 0.5f) * 2)) return blue;
    return v < 0.5f ? white : red;
  });
  Finish(c);
  return c;
}

Canvas DrawUnionFlag() {
  const Rgba blue = Hex(0x012169), white = Hex(0xffffff), red = Hex(0xc8102e);
  Canvas c = Sampled(44, 24, [&](float u, float v) {
    // Work in the flag's 60 x 30 design units, centred.
    float x = (u - 0.5f) * 60, y = (0.5f - v) * 30;          // y up
    if (std::abs(x) <= 3 || std::abs(y) <= 3) return red;    // St George's cross
    if (std::abs(x) <= 5 || std::abs(y) <= 5) return white;  // its white border
    // The saltires: distance across each diagonal; the red stripe lies on the counter-clockwise side of
    // each arm, so the pattern turns like a pinwheel.
    float len = std::hypot(60.0f, 30.0f);
    float ax = x >= 0 ? 60 : -60, ay = y >= 0 ? 30 : -30;  // this quarter's arm points to its corner
    float dx = ax / len, dy = ay / len;
    float across = x * -dy + y * dx;  // positive on the counter-clockwise side of the arm
    if (across >= 0 && across <= 2) return red;
    if (across >= -3 && across <= 3) return white;
    return blue;
  });
  Finish(c);
  return c;
}
