/*
 * Draws the game's objects as small vector motifs on a canvas, mostly by filling a dark, slightly
 * larger shape and then the shaded shape over it, so that a rim stays visible. Shapes are signed
 * distances, negative inside, which CoverageOf turns into soft edges. The goal square differs: it
 * adds light to what is already there, so it belongs after the things behind it.
 */
#include "motifs.h"

#include "noise.h"

namespace {
const Rgba kOutline{0.03f, 0.02f, 0.02f, 1};
}

Rgba BeamColour(BeamMaterial material) {
  switch (material) {
    case BeamMaterial::Wood:
      return Rgba{0.588f, 0.231f, 0.055f, 1};
    case BeamMaterial::Iron:
      return Rgba{0.427f, 0.396f, 0.490f, 1};
    case BeamMaterial::Steel:
      return Rgba{0.8f, 0.8f, 1.0f, 1};
  }
  return {};
}

// The two ends must differ, because the direction is divided by their distance.
void DrawBeam(Canvas& c, float ax, float ay, float bx, float by, float width, BeamMaterial material) {
  Rgba base = BeamColour(material);
  float len = std::hypot(bx - ax, by - ay);
  float ux = (bx - ax) / len, uy = (by - ay) / len;  // along
  float nx = -uy, ny = ux;                           // across
  float half = width / 2;
  // Thin beams keep a rim of one pixel: width 3.2 would give 0.58 and is raised to 1, while width
  // 10 gives 1.8.
  float outline = std::max(1.0f, width * 0.18f);
  auto across = [=](float px, float py) { return (px - ax) * nx + (py - ay) * ny; };
  auto along = [=](float px, float py) { return (px - ax) * ux + (py - ay) * uy; };
  // Distance to the beam's rectangle, taken as the larger of the sideways and the lengthwise
  // excess. Subtracting the outline therefore grows it evenly with square corners.
  auto sd = [=](float px, float py) {
    float t = along(px, py), s = across(px, py);
    return std::max(std::abs(s) - half, std::max(-t, t - len));
  };
  // The box must hold the outline too: for width 10 that is 5 + 1.8 = 6.8 pixels from the axis,
  // and the margin is 10.
  float x0 = std::min(ax, bx) - width, x1 = std::max(ax, bx) + width;
  float y0 = std::min(ay, by) - width, y1 = std::max(ay, by) + width;
  c.Fill(
      x0, y0, x1, y1, [=](float px, float py) { return CoverageOf(sd(px, py) - outline); },
      [](float, float) { return kOutline; });
  c.Fill(
      x0, y0, x1, y1, [=](float px, float py) { return CoverageOf(sd(px, py)); },
      [=](float px, float py) {
        // Lit from above: lighter on the upper side, with grain along wood.
        float s = across(px, py) / half;  // -1..1
        // The sign of ny makes the upper side the lit one whichever end comes first: 1.1 at the
        // upper edge, 0.85 at the lower. Without it a beam given right to left would be lit from
        // below.
        float lit = 1.1f - 0.25f * (s * (ny < 0 ? -1 : 1) + 1) / 2;
        if (material == BeamMaterial::Wood)
          lit *= 0.9f + 0.2f * ValueNoise(along(px, py) * 0.15f, s * 2.5f, 77);
        if (material == BeamMaterial::Steel) lit *= 0.92f + 0.12f * (1 - std::abs(s));
        return Scaled(base, lit);
      });
}

void DrawConnector(Canvas& c, float x, float y, float size) {
  float h = size / 2;
  c.FillRect(x - h - 1.2f, y - h - 1.2f, x + h + 1.2f, y + h + 1.2f, kOutline, 1.5f);
  c.FillRect(
      x - h, y - h, x + h, y + h,
      [=](float, float py) { return Mix(Hex(0xd8d8dc), Hex(0x8a8a94), (py - y + h) / size); }, 1);
}

void DrawAnchor(Canvas& c, float x, float y, float size) {
  float h = size / 2;
  c.FillRect(x - h - 1.5f, y - h - 1.5f, x + h + 1.5f, y + h + 1.5f, kOutline, 2);
  c.FillRect(
      x - h, y - h, x + h, y + h,
      [=](float px, float py) {
        // Runs diagonally from 0 at the upper left corner to 1 at the lower right.
        float t = ((px - x + h) + (py - y + h)) / (2 * size);
        return Mix(Hex(0xffffff), Hex(0xcfd2da), t);
      },
      1.5f);
}

void DrawBarrelEnd(Canvas& c, float cx, float cy, float r, float angle) {
  // The hoop's width: 9.92 for radius 62, but 2 for radius 10, where 16 percent would be just 1.6.
  float rim = std::max(2.0f, r * 0.16f);
  c.FillCircle(cx, cy, r + std::max(1.2f, r * 0.06f), kOutline);
  // Iron hoop: a metal ring lit from the upper left.
  c.FillCircle(cx, cy, r, [=](float px, float py) {
    float t = Clamp01(((px - cx) + (py - cy)) / (2.4f * r) + 0.5f);
    return Mix(Hex(0xb9bcc4), Hex(0x3e4048), t);
  });
  // Boards across the head, turned with the barrel.
  float ca = std::cos(angle), sa = std::sin(angle);
  float inner = r - rim;
  c.FillCircle(cx, cy, inner, [=](float px, float py) {
    // Turns the pixel into the barrel's own frame, u across the boards and v along them, so boards
    // and grain rotate with angle while the shading below stays fixed to the picture.
    float u = (px - cx) * ca + (py - cy) * sa, v = -(px - cx) * sa + (py - cy) * ca;
    float board = (u / inner + 1) * 2.5f;  // five boards
    int index = int(std::floor(board));
    float f = board - float(index);
    // The index offset gives neighbouring boards different grain. Above radius 20 the grain
    // stretches with the barrel, so a large one does not look finer grained.
    float grain = ValueNoise(v * 0.35f / std::max(1.0f, r / 20), float(index) * 7 + u * 0.05f, 501);
    Rgba wood = Mix(Hex(0xc8843f), Hex(0x8c4f1f), 0.3f + 0.5f * grain + 0.15f * float(index % 2));
    // A board is 2 * inner / 5 = 0.4 * inner pixels wide, so this is the distance to the nearest
    // seam in pixels, and clamping it to 1 makes the dark blend one pixel wide on either side.
    float edge = std::min(f, 1 - f) * inner * 0.4f;  // dark seams between boards
    float shade = 1 - 0.25f * Clamp01(((px - cx) + (py - cy)) / (2 * inner) + 0.5f);
    return Scaled(Mix(Hex(0x3a1d08), wood, Clamp01(edge)), shade);
  });
  c.StrokeCircle(cx, cy, inner, std::max(1.0f, r * 0.05f), Rgba{0.05f, 0.03f, 0.02f, 0.8f});
  // Bung hole and two rivets on the hoop.
  float bx = cx + ca * inner * 0.45f, by = cy + sa * inner * 0.45f;
  c.FillCircle(bx, by, std::max(1.0f, r * 0.09f), Hex(0x2a1406));
  // Half a turn apart, so the two rivets sit opposite each other.
  for (float k : {0.0f, 3.14159f}) {
    float rx = cx + std::cos(angle + 1.2f + k) * (r - rim / 2),
          ry = cy + std::sin(angle + 1.2f + k) * (r - rim / 2);
    c.FillCircle(rx, ry, std::max(0.8f, rim * 0.28f), Hex(0xe8e8ee));
  }
  // A glint on the upper left of the hoop.
  c.Fill(
      cx - r, cy - r, cx, cy,
      [=](float px, float py) {
        float d = std::abs(SdCircle(px, py, cx, cy, r - rim / 2)) - rim * 0.18f;
        float ang = std::atan2(py - cy, px - cx);
        // Brightest at -2.36 radians, the upper left since y grows downwards, and gone 0.67
        // radians to either side. The box covers that quadrant alone, which keeps the angle clear
        // of the jump at pi.
        return CoverageOf(d) * Clamp01(1 - std::abs(ang + 2.36f) * 1.5f);
      },
      [](float, float) {
        return Rgba{1, 1, 1, 0.8f};
      });
}

void DrawGoalSquare(Canvas& c, float cx, float cy, float size, float strength) {
  const Rgba gold{1.0f, 0.78f, 0.25f, 1};
  c.Glow(cx, cy, size * 1.6f, gold, 0.55f * strength);
  float h = size / 2;
  // Limits the loop to the canvas when the square overhangs an edge.
  int x0 = std::max(0, int(cx - h)), x1 = std::min(c.Width(), int(std::ceil(cx + h)));
  int y0 = std::max(0, int(cy - h)), y1 = std::min(c.Height(), int(std::ceil(cy + h)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float u = (x + 0.5f - cx + h) / size, v = (y + 0.5f - cy + h) / size;
      float cover = CoverageOf(SdBox(x + 0.5f, y + 0.5f, cx - h, cy - h, cx + h, cy + h));
      // Four by four cells: u 0.1 and v 0.3 fall in cells 0 and 1, an odd sum, so that one is dim.
      bool light = (int(u * 4) + int(v * 4)) % 2 == 0;
      float frame =
          CoverageOf(std::abs(SdBox(x + 0.5f, y + 0.5f, cx - h, cy - h, cx + h, cy + h)) - size * 0.05f);
      c.AddLight(x, y, gold, strength * cover * (light ? 0.55f : 0.2f));
      c.AddLight(x, y, Rgba{1, 0.95f, 0.8f, 1}, strength * frame * 0.8f);
    }
}

// The style keeps a pointer to bold, so the typeface must outlive it. The two middle stops lie
// close together to give the capitals a metallic break halfway down.
TextStyle TitleLettering(Typeface& bold, int size, float outline) {
  TextStyle s;
  s.Face = &bold;
  s.Size = size;
  s.Fill = Gradient{{0, Hex(0xfff6c8)}, {0.45f, Hex(0xffd44a)}, {0.55f, Hex(0xf5a623)}, {1, Hex(0xd9661c)}};
  s.OutlineWidth = outline;
  s.OutlineColour = Hex(0x2a1206);
  s.ShadowOpacity = 0.7f;
  s.ShadowDx = 2;
  s.ShadowDy = 3;
  s.ShadowBlur = 2;
  return s;
}
