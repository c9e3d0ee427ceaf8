/*
 * Turns the canvas strokes into triangles for the sprite batch, in the order they are stored, so
 * later strokes cover earlier ones. Ellipses and lines share one scheme: PenProfile gives half the
 * pen's width and its colour, then four offsets from the stroke's centre line bound three bands, a
 * solid one between two that fade to alpha 0.
 */
#include "platform/render/canvas_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/sprite_batch.h"
#include "platform/scene/canvas.h"

namespace {

constexpr float kPi = 3.14159265f;

// A pen narrower than a pixel is drawn one pixel wide and fainter, as coverage would make it.
void PenProfile(float width, TColor colour, float& half, TColor& solid) {
  solid = colour;
  // A width of 0.4 keeps 0.4 of the alpha and gives half = 0.5; a zero or negative width ends up
  // fully transparent.
  if (width < 1) {
    solid.A *= std::max(width, 0.0f);
    width = 1;
  }
  half = width / 2;
}

void Ellipse(SpriteBatch& batch, const TGLCanvas::Stroke& s) {
  const float cx = (s.X1 + s.X2) / 2, cy = (s.Y1 + s.Y2) / 2;
  const float rx = std::abs(s.X2 - s.X1) / 2, ry = std::abs(s.Y2 - s.Y1) / 2;
  float half;
  TColor solid;
  PenProfile(s.Width, s.Color, half, solid);
  TColor clear = solid;
  clear.A = 0;
  // Four rings from outside in: fading rim, solid band, fading rim.
  const float offsets[4] = {half + 0.5f, half - 0.5f, -half + 0.5f, -half - 0.5f};
  const TColor colours[4] = {clear, solid, solid, clear};
  // Larger ellipses get more segments: radii of 20 and 20 give 60, while the limits keep tiny ones
  // round and huge ones affordable.
  const int segments = std::clamp(int((rx + ry) * 1.5f), 24, 128);
  auto point = [&](int ring, int i) {
    float a = 2 * kPi * i / segments;
    float c = std::cos(a), sn = std::sin(a);
    // In an ellipse smaller than the pen is wide, the inner rings would get negative radii and
    // turn inside out; they collapse to the centre instead.
    float px = std::max(rx + offsets[ring], 0.0f), py = std::max(ry + offsets[ring], 0.0f);
    return SpriteBatch::MakeVertex(cx + c * px, cy + sn * py, 0, 0, colours[ring]);
  };
  for (int i = 0; i < segments; ++i)
    for (int ring = 0; ring < 3; ++ring) {
      auto a = point(ring, i), b = point(ring, i + 1), c = point(ring + 1, i + 1), d = point(ring + 1, i);
      batch.Triangle(a, b, c);
      batch.Triangle(a, c, d);
    }
}

void Line(SpriteBatch& batch, const TGLCanvas::Stroke& s) {
  float dx = s.X2 - s.X1, dy = s.Y2 - s.Y1;
  float length = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the divisions below would be by zero.
  if (length < 1e-4f) return;
  dx /= length;
  dy /= length;
  const float nx = -dy, ny = dx;
  float half;
  TColor solid;
  PenProfile(s.Width, s.Color, half, solid);
  TColor clear = solid;
  clear.A = 0;
  // Distances along the normal: a pen 3 wide gives -2, -1, 1 and 2, so the solid band is 2 wide
  // and each fading rim adds 1.
  const float offsets[4] = {-half - 0.5f, -half + 0.5f, half - 0.5f, half + 0.5f};
  const TColor colours[4] = {clear, solid, solid, clear};
  for (int band = 0; band < 3; ++band) {
    auto v = [&](float x, float y, int k) {
      return SpriteBatch::MakeVertex(x + nx * offsets[k], y + ny * offsets[k], 0, 0, colours[k]);
    };
    auto a = v(s.X1, s.Y1, band), b = v(s.X2, s.Y2, band), c = v(s.X2, s.Y2, band + 1),
         d = v(s.X1, s.Y1, band + 1);
    batch.Triangle(a, b, c);
    batch.Triangle(a, c, d);
  }
}

}  // namespace

void DrawCanvasStrokes(SpriteBatch& batch, const TGLCanvas& canvas) {
  if (canvas.Strokes.empty()) return;
  batch.SetTexture(0);
  for (const TGLCanvas::Stroke& s : canvas.Strokes) {
    if (s.Shape == TGLCanvas::Stroke::Ellipse)
      Ellipse(batch, s);
    else
      Line(batch, s);
  }
}
