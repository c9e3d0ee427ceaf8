/*
 * Paints eleven backdrops in code, one for each level number that DrawBackground accepts. Every
 * scene fills the canvas with Shade first and then works from back to front, so later shapes cover
 * earlier ones and the order of the calls is part of the picture. Shared helpers supply land,
 * stars, clouds, a sun, pines and darkened corners. Noise and random numbers run from fixed seeds,
 * so adding or moving a draw from a Random changes everything drawn from it afterwards.
 */
#include "backgrounds.h"

#include <stdexcept>

#include "lettering.h"
#include "motifs.h"
#include "noise.h"

namespace {

// The scenes use plain pixel positions chosen for this size, so a change here means going through
// each of them.
constexpr int kWidth = 512, kHeight = 384;

// A height line along x: fractal noise scaled to +-amplitude around base.
float Ridge(float x, float base, float amplitude, float scale, uint32_t seed, int octaves = 5) {
  // Smaller y is higher up, hence the subtraction. With base 250 and amplitude 26, a noise value
  // of 1 gives a crest at 224, 0.5 gives 250 and 0 gives 276. The fixed 0.5 takes a single row of
  // the noise, so the result depends on x alone.
  return base - amplitude * (Fbm(x / scale, 0.5f, octaves, seed) * 2 - 1);
}

// Fills everything below a height line with paint. The line is sampled once per column.
template <class Line, class Paint>
void Land(Canvas& c, Line line, Paint paint) {
  std::vector<float> height(kWidth);
  for (int x = 0; x < kWidth; ++x) height[size_t(x)] = line(x + 0.5f);
  c.Fill(
      0, 0, kWidth, kHeight,
      [&](float x, float y) { return Clamp01(y - height[size_t(std::clamp(int(x), 0, kWidth - 1))] + 0.5f); },
      paint);
}
template <class Line>
void Land(Canvas& c, Line line, Rgba colour) {
  Land(c, line, [colour](float, float) { return colour; });
}

// Scatters glows between the top and maxY. Squaring the random brightness makes faint stars far
// more common than bright ones, and the last factor dims them to 30% at maxY, so they fade out
// toward the horizon.
void Stars(Canvas& c, int count, float maxY, uint64_t seed, float brightness = 1) {
  Random rng(seed);
  for (int i = 0; i < count; ++i) {
    float x = rng.Uniform(0, kWidth), y = rng.Uniform(0, maxY);
    float b = rng.Uniform(0.15f, 1.0f);
    b = b * b * brightness * (1 - 0.7f * y / maxY);
    Rgba tint = Mix(Hex(0xbfd4ff), Hex(0xfff0d8), rng.Uniform());
    c.Glow(x, y, 1.2f + 2.2f * b, tint, 0.6f + b);
  }
}

// Soft clouds: thresholded noise, lit on top and shaded below.
void Clouds(Canvas& c, float y0, float y1, float scale, float cover, Rgba lit, Rgba shade, uint32_t seed,
            float stretch = 1) {
  c.Fill(
      0, y0, kWidth, y1,
      [=](float x, float y) {
        // A stretch above 1 widens the noise sideways only, which turns round clouds into long
        // streaks.
        float n = Fbm(x / (scale * stretch), y / scale, 5, seed);
        // The cover fades in over the first 30% of the height and out over the last 30%, so the
        // layer has no hard border. Between 120 and 230 it is at full strength from 153 to 197.
        float band = SmoothStep(y0, y0 + (y1 - y0) * 0.3f, y) * SmoothStep(y1, y1 - (y1 - y0) * 0.3f, y);
        // A larger cover lowers the threshold: with 0.42, noise up to 0.58 leaves clear sky and
        // noise from 0.76 gives solid cloud.
        return SmoothStep(1 - cover, 1 - cover + 0.18f, n) * band;
      },
      [=](float x, float y) {
        // This sample lies slightly higher than the point itself. Where the noise is thinner
        // there, the point is near the cloud's upper edge and gets the lit colour. The other
        // sample must use the same coordinates and seed as the coverage above, or the shading
        // would not follow the clouds.
        float above = Fbm(x / (scale * stretch), (y - scale * 0.15f) / scale, 5, seed);
        float below = Fbm(x / (scale * stretch), y / scale, 5, seed);
        return Mix(shade, lit, Clamp01(0.5f + (below - above) * 6));
      });
}

void Sun(Canvas& c, float x, float y, float r, Rgba core, Rgba halo, float haloSize) {
  // The halo goes first so that the disc covers its middle and keeps a clear edge.
  c.Glow(x, y, r * haloSize, halo, 0.6f);
  c.FillCircle(x, y, r, core);
}

void PineTree(Canvas& c, float x, float baseY, float height, Rgba colour) {
  float w = height * 0.42f;
  // The tiers overlap and widen downward. For a height of 100 their tips are 0, 24 and 48 below
  // the top and each is 45 tall, so the last ends at 93 and the trunk shows beneath it.
  for (int tier = 0; tier < 3; ++tier) {
    float top = baseY - height + tier * height * 0.24f, bottom = top + height * 0.45f;
    float half = w * (0.55f + 0.22f * tier) / 2;
    c.FillPolygon({{x, top}, {x + half, bottom}, {x - half, bottom}}, colour);
  }
  c.FillRect(x - height * 0.04f, baseY - height * 0.12f, x + height * 0.04f, baseY, colour);
}

// Darkens the canvas toward its corners by reading back finished pixels, so it has to be a scene's
// last step; anything painted later would keep its full brightness.
void Vignette(Canvas& c, float strength) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The offsets are fractions of the canvas size, zero in the middle. A corner is about 0.67
      // away, short of the 0.75 where the full strength would apply.
      float dx = (x + 0.5f) / kWidth - 0.5f, dy = (y + 0.5f) / kHeight - 0.5f;
      float k = 1 - strength * SmoothStep(0.25f, 0.75f, std::hypot(dx, dy * 0.9f));
      Rgba p = c.Get(x, y);
      c.Set(x, y, Rgba{p.r * k, p.g * k, p.b * k, 1});
    }
}

// 1: hills at dusk.
void DuskHills(Canvas& c) {
  Gradient sky{{0, Hex(0x1b1d4a)}, {0.4f, Hex(0x5a3478)}, {0.7f, Hex(0xd0607a)}, {1, Hex(0xffb060)}};
  // The gradient reaches its last colour at y 260, around the line of the first ridge, so the
  // brightest part of the sky sits right behind the hills.
  c.Shade([&](float, float y) { return sky.At(y / 260); });
  Stars(c, 60, 110, 101, 0.8f);
  Sun(c, 360, 246, 30, Hex(0xffe6a0), Hex(0xffa060), 5);
  Clouds(c, 120, 230, 60, 0.42f, Hex(0xffb0a0), Hex(0x7a3a6a), 102, 3.5f);
  Land(
      c, [](float x) { return Ridge(x, 250, 26, 140, 103); }, Hex(0x7a3e70));
  Land(
      c, [](float x) { return Ridge(x, 288, 30, 110, 104); }, Hex(0x4c2656));
  Land(
      c, [](float x) { return Ridge(x, 330, 26, 90, 105); }, Hex(0x27142f));
  for (auto [bx, by] : {std::pair{150.0f, 140.0f}, {170.0f, 150.0f}, {162.0f, 128.0f}}) {  // birds
    c.Line(bx - 6, by - 3, bx, by, 1.3f, Hex(0x2a1430));
    c.Line(bx, by, bx + 6, by - 3, 1.3f, Hex(0x2a1430));
  }
}

// 2: a workshop wall with a pegboard of tools under a lamp.
void Workshop(Canvas& c) {
  c.Shade([](float x, float y) {
    // Each plank is 48 pixels high. Shifting the grain by 3.1 per row keeps it from running on
    // from one plank into the next, and the row also picks a slightly different tone.
    int row = int(y / 48);
    float grain = Fbm(x / 90 + row * 3.1f, y / 5, 4, 201);
    Rgba wood = Mix(Hex(0x5a3518), Hex(0x8a5a2e), 0.3f + 0.5f * grain + 0.2f * Random01(row, 0, 202));
    // v is the distance from the plank's upper edge: below 2 it is the dark gap, and up to 6 a
    // lighter edge. At y 100 the row is 2 and v is 4, so that point is lightened.
    float v = std::fmod(y, 48.0f);
    if (v < 2) wood = Hex(0x22130a);
    return Scaled(wood, v < 6 ? 1.12f : 1);
  });
  // Pegboard.
  c.FillRect(120, 70, 392, 250, Hex(0x1c120a), 4);
  c.FillRect(124, 74, 388, 246, Hex(0xb48a5c), 2);
  // The holes are drawn before the tools, which therefore hang in front of them.
  for (float y = 86; y < 240; y += 14)
    for (float x = 136; x < 380; x += 14) c.FillCircle(x, y, 2.2f, Hex(0x4a3220));
  const Rgba tool = Hex(0x3a4048), handle = Hex(0xa02a1a);
  c.Line(160, 100, 160, 200, 7, handle);  // hammer
  c.FillRect(146, 92, 180, 108, tool, 2);
  c.Line(212, 96, 240, 210, 6, tool);  // wrench
  c.StrokeCircle(210, 96, 10, 6, tool);
  c.StrokeCircle(242, 214, 8, 5, tool);
  c.FillPolygon({{270, 110}, {350, 110}, {350, 124}, {282, 150}}, Hex(0xb8bcc4));  // saw
  c.FillRect(346, 104, 372, 132, handle, 5);
  c.Line(290, 180, 360, 230, 5, Hex(0xd8b040));  // folding rule
  c.Line(290, 180, 300, 235, 5, Hex(0xd8b040));
  // Shelf with a barrel and a coil of rope.
  c.FillRect(40, 300, 472, 312, Hex(0x3a2210), 2);
  DrawBarrelEnd(c, 90, 272, 28, 0.4f);
  c.StrokeCircle(420, 284, 14, 6, Hex(0xc8a870));
  c.StrokeCircle(420, 284, 6, 4, Hex(0xa88850));
  // Warm lamp light from the top.
  c.Glow(256, 0, 300, Hex(0xffc070), 0.35f);
  c.FillPolygon({{236, 0}, {276, 0}, {290, 22}, {222, 22}}, Hex(0x2a2a2e));
  // This second glow comes after the lampshade so that the light spills over its lower rim, while
  // the wide one before it lies behind the shade.
  c.Glow(256, 26, 40, Hex(0xfff0c0), 0.8f);
  Vignette(c, 0.55f);
}

// 3: a bright day over green hills and a river.
void BrightDay(Canvas& c) {
  Gradient sky{{0, Hex(0x2f78d0)}, {0.7f, Hex(0x8cc4f0)}, {1, Hex(0xd8eeff)}};
  c.Shade([&](float, float y) { return sky.At(y / 250); });
  Sun(c, 90, 60, 18, Hex(0xfffff0), Hex(0xfff4c0), 6);
  Clouds(c, 20, 200, 55, 0.45f, Hex(0xffffff), Hex(0xa8b8d0), 301, 1.8f);
  Land(
      c, [](float x) { return Ridge(x, 222, 36, 120, 302); }, Hex(0x7f9cc0));  // far mountains
  Land(
      c, [](float x) { return Ridge(x, 262, 22, 100, 303); },
      [](float x, float y) { return Mix(Hex(0x6aa84a), Hex(0x4a8a36), Fbm(x / 30, y / 30, 3, 304)); });
  // River winding toward the viewer.
  c.Fill(
      0, 250, kWidth, kHeight,
      [](float x, float y) {
        // The centre line swings 60 pixels to either side, and the river widens downward for
        // depth: half its width is about 5 at y 258 and about 49 at the bottom of the canvas. The
        // near bank painted next covers its lower part.
        float centre = 256 + 60 * std::sin(y * 0.035f), half = 4 + (y - 255) * 0.35f;
        return y > 258 ? CoverageOf(std::abs(x - centre) - half) : 0.0f;
      },
      [](float x, float y) { return Mix(Hex(0x7ab8e8), Hex(0x3a78c0), Fbm(x / 12, y / 3, 3, 305)); });
  Land(
      c, [](float x) { return Ridge(x, 330, 16, 80, 306); },
      [](float x, float y) { return Mix(Hex(0x3e7a2a), Hex(0x2a5a1c), Fbm(x / 20, y / 20, 3, 307)); });
  Random rng(308);
  for (int i = 0; i < 14; ++i) {  // round trees along the near bank
    // The trees repeat the near bank's Ridge values, seed included, so that they stand on that
    // very line; change one and the other has to follow. The extra 4 pixels sink the trunks into
    // the ground.
    float x = rng.Uniform(0, kWidth), base = Ridge(x, 330, 16, 80, 306) + 4, h = rng.Uniform(22, 40);
    c.Line(x, base, x, base - h * 0.5f, 3, Hex(0x4a3018));
    c.FillCircle(x, base - h * 0.7f, h * 0.32f, [=](float px, float py) {
      // The shade grows from the upper left to the lower right. At the middle of the crown, 0.7 of
      // the height above the base, the mix is 0.2, still close to the light green.
      return Mix(Hex(0x5aa040), Hex(0x2a6a22), Clamp01((px - x + py - base) / h + 0.9f));
    });
  }
}

// 4: inside a factory hall: girders, tall windows and shafts of light.
void Factory(Canvas& c) {
  c.Shade([](float x, float y) {
    Rgba wall = Mix(Hex(0x2a2e36), Hex(0x3c424c), Fbm(x / 40, y / 40, 4, 401));
    return Scaled(wall, 0.8f + 0.2f * (y / kHeight));
  });
  for (float wx : {40.0f, 200.0f, 360.0f}) {  // windows with mullions
    c.FillRect(wx, 60, wx + 112, 250, Hex(0x151820));
    c.FillRect(wx + 4, 64, wx + 108, 246,
               [](float, float y) { return Mix(Hex(0xd8e4f0), Hex(0x9ab0c8), (y - 64) / 182); });
    // The bars are centred on multiples of 26 from the pane's left edge, so the last one, at wx +
    // 108, closes the right side. The limit of wx + 110 lets it through.
    for (float mx = wx + 4; mx < wx + 110; mx += 26) c.FillRect(mx - 2, 64, mx + 2, 246, Hex(0x151820));
    for (float my = 64; my < 250; my += 30) c.FillRect(wx + 4, my - 2, wx + 108, my + 2, Hex(0x151820));
  }
  // Light shafts falling from the windows, added as light.
  for (float wx : {40.0f, 200.0f, 360.0f})
    c.Fill(
        0, 60, kWidth, kHeight,
        [=](float x, float y) {
          // The shaft leans to the right going down. It is level with its window at y 250, the
          // bottom of the frame, and 30 pixels further right at y 300.
          float shift = (y - 250) * 0.6f;
          float inside = x > wx + shift && x < wx + 112 + shift && y > 150 ? 1.0f : 0.0f;
          // The light is faint from the start, 0.12 at y 150, and has halved by y 300.
          return inside * 0.12f * (1 - (y - 150) / 300);
        },
        [](float, float) { return Hex(0xfff4d8); });
  // Roof truss across the top.
  for (float x = 0; x < kWidth; x += 64) {
    DrawBeam(c, x, 20, x + 64, 20, 7, BeamMaterial::Iron);
    DrawBeam(c, x, 48, x + 64, 48, 7, BeamMaterial::Iron);
    DrawBeam(c, x, 48, x + 32, 20, 5, BeamMaterial::Iron);
    DrawBeam(c, x + 32, 20, x + 64, 48, 5, BeamMaterial::Iron);
  }
  c.FillRect(0, 300, kWidth, kHeight,
             [](float x, float y) { return Mix(Hex(0x2c2a28), Hex(0x1a1816), Fbm(x / 30, y / 8, 3, 402)); });
  for (float px : {20.0f, 492.0f}) c.FillRect(px - 10, 0, px + 10, 300, Hex(0x4a3a2e));  // pillars
  c.Line(0, 285, kWidth, 285, 10, Hex(0x8a2a1a));                                        // a pipe
  c.Line(0, 281, kWidth, 281, 2, Rgba{1, 0.7f, 0.6f, 0.4f});
  Vignette(c, 0.5f);
}

// 5: the sun going down over the sea, a lighthouse on the rocks.
void SeaSunset(Canvas& c) {
  const float horizon = 230;
  Gradient sky{{0, Hex(0x24184a)}, {0.45f, Hex(0x9a3a68)}, {0.8f, Hex(0xf07048)}, {1, Hex(0xffc070)}};
  c.Shade([&](float, float y) { return sky.At(y / horizon); });
  Clouds(c, 60, 200, 50, 0.4f, Hex(0xffa080), Hex(0x5a2a5a), 501, 4);
  // The sun is centred on the horizon, and the sea painted after it hides the lower half.
  Sun(c, 300, horizon, 38, Hex(0xffe8a0), Hex(0xff9050), 4);
  c.FillRect(0, horizon, kWidth, kHeight, [&](float x, float y) {
    Rgba sea = Mix(Hex(0x6a3a5a), Hex(0x1a1430), (y - horizon) / (kHeight - horizon));
    // The sun's glittering path on the water.
    float path = std::exp(-std::pow((x - 300) / (20 + (y - horizon) * 0.5f), 2.0f));
    // Scaling y far more than x flattens the noise into level streaks, which break the path into
    // separate glints. The path itself widens from 20 at the horizon to 97 at the bottom edge.
    float glitter = SmoothStep(0.55f, 0.75f, Fbm(x / 14, y / 1.5f, 3, 502));
    return Mix(sea, Hex(0xffd080), path * glitter * 0.9f);
  });
  Land(
      c,
      [](float x) {
        // The rocks rise to about 260 at x 40 and sink again toward x 150. From there on the line
        // is at 400, below the canvas, so Land paints nothing.
        return x < 150 ? 300 - 40 * std::exp(-std::pow((x - 40) / 70, 2.0f)) + 5 * Fbm(x / 8, 0, 3, 503)
                       : 400.0f;
      },
      Hex(0x140c18));
  c.FillPolygon({{52, 262}, {72, 262}, {68, 170}, {56, 170}}, Hex(0xe8e0d8));  // lighthouse
  for (float band : {190.0f, 220.0f, 250.0f})
    c.FillPolygon({{55, band}, {69, band}, {70, band + 12}, {54, band + 12}}, Hex(0xb02a2a));
  c.FillRect(52, 158, 72, 172, Hex(0x2a2a30));
  c.Glow(62, 164, 50, Hex(0xfff0b0), 0.9f);
  // The beam is a translucent triangle that starts at the lamp and spreads toward the left border.
  c.FillPolygon({{62, 164}, {0, 140}, {0, 176}}, Rgba{1, 0.95f, 0.7f, 0.25f});
}

// 6: blueprint paper with a drawn bridge and barrel.
void Blueprint(Canvas& c, Typeface& face) {
  c.Shade([](float x, float y) {
    Rgba paper = Mix(Hex(0x1a4a8c), Hex(0x225aa0), Fbm(x / 60, y / 60, 3, 601));
    // A point within the first pixel after a multiple of 16 lies on a fine grid line, and every 64
    // pixels there is a stronger one. Both conditions hold there, so the larger value is taken
    // instead of their sum.
    float minor = std::min(std::fmod(x, 16.0f), std::fmod(y, 16.0f)) < 1 ? 0.12f : 0;
    float major = std::min(std::fmod(x, 64.0f), std::fmod(y, 64.0f)) < 1.2f ? 0.25f : 0;
    return Mix(paper, Hex(0xcfe4ff), std::max(minor, major));
  });
  const Rgba ink{0.92f, 0.96f, 1, 0.9f};
  // Truss bridge elevation.
  float x0 = 64, x1 = 448, deck = 250, top = 180;
  c.Line(x0, deck, x1, deck, 2.5f, ink);
  // Six bays of 64 pixels need seven joints. The end joints get no upright, and the diagonal is
  // left out at the last joint because it reaches for the next one. Even bays rise from the deck
  // and odd ones fall back to it, so the diagonals form a zigzag under the top beam, which is one
  // bay shorter at each end.
  for (int i = 0; i <= 6; ++i) {
    float x = x0 + (x1 - x0) * i / 6;
    if (i > 0 && i < 6) c.Line(x, deck, x, top, 1.5f, ink);
    if (i < 6) c.Line(x, i % 2 ? top : deck, x + (x1 - x0) / 6, i % 2 ? deck : top, 1.5f, ink);
    c.StrokeCircle(x, deck, 3, 1.2f, ink);
  }
  c.Line(x0 + (x1 - x0) / 6, top, x1 - (x1 - x0) / 6, top, 2.5f, ink);
  // Dimension line with arrows and a label.
  c.Line(x0, 290, x1, 290, 1, ink);
  for (float ax : {x0, x1}) c.Line(ax, 280, ax, 300, 1, ink);
  c.FillPolygon({{x0, 290}, {x0 + 10, 286}, {x0 + 10, 294}}, ink);
  c.FillPolygon({{x1, 290}, {x1 - 10, 286}, {x1 - 10, 294}}, ink);
  TextStyle label;
  label.Face = &face;
  label.Size = 13;
  label.Colour = ink;
  DrawText(c, label, 256, 284, "6 × 1.2", Align::Centre);
  // Barrel, drawn as circles with its axis marks.
  c.StrokeCircle(120, 120, 36, 1.5f, ink);
  c.StrokeCircle(120, 120, 30, 1, ink);
  c.Line(74, 120, 166, 120, 1, Rgba{1, 1, 1, 0.5f});
  c.Line(120, 74, 120, 166, 1, Rgba{1, 1, 1, 0.5f});
  DrawText(c, label, 170, 100, "R 0.25", Align::Left);
  // Title block.
  c.StrokeRect(340, 320, 500, 372, 1.5f, ink);
  c.Line(340, 340, 500, 340, 1, ink);
  DrawText(c, label, 420, 335, "DRUMTOPPLE", Align::Centre);
  DrawText(c, label, 350, 362, "No. 06", Align::Left);
}

// 7: a city skyline at night under the moon.
void NightCity(Canvas& c) {
  Gradient sky{{0, Hex(0x04061a)}, {0.7f, Hex(0x141c48)}, {1, Hex(0x2a2a5a)}};
  c.Shade([&](float, float y) { return sky.At(y / 300); });
  Stars(c, 140, 220, 701);
  Sun(c, 410, 70, 24, Hex(0xf4f0e0), Hex(0x8090c0), 4);
  c.FillCircle(400, 64, 5, Hex(0xd8d4c8));
  c.FillCircle(416, 78, 4, Hex(0xdcd8cc));
  for (int layer = 0; layer < 2; ++layer) {
    // Each layer has its own generator, so changes to the far buildings leave the near ones as
    // they are.
    Random rng(702 + uint64_t(layer));
    Rgba body = layer == 0 ? Hex(0x1a2040) : Hex(0x0c0e1c);
    float x = -10;
    while (x < kWidth) {
      float w = rng.Uniform(26, 60), h = rng.Uniform(60, 170) * (layer == 0 ? 1.2f : 0.9f);
      // The far layer is taller and its tops lie between 140 and 272, while the near tops lie
      // between 221 and 320. The skyline behind therefore stays visible above the front row.
      float top = kHeight - 40 - h + layer * 30;
      c.FillRect(x, top, x + w - 2, kHeight, body);
      // The layer is tested first, so the far buildings take no random number here.
      if (layer == 1 && rng.Uniform() < 0.3f) {  // antenna with a red light
        c.Line(x + w / 2, top, x + w / 2, top - 18, 1.5f, body);
        c.Glow(x + w / 2, top - 18, 6, Hex(0xff3030), 1.2f);
      }
      for (float wy = top + 8; wy < kHeight - 6; wy += 10)
        for (float wx = x + 5; wx < x + w - 8; wx += 8) {
          // Each window takes one number, and a lit one takes a second for its tint. A different
          // share of lit windows therefore also changes the size of the buildings that follow in
          // the same layer.
          float on = rng.Uniform();
          if (on < (layer == 0 ? 0.15f : 0.35f))
            c.FillRect(wx, wy, wx + 4, wy + 5, Mix(Hex(0xffd070), Hex(0xfff0c0), rng.Uniform()), 0);
        }
      x += w;
    }
  }
}

// 8: snowy mountains at dawn with a pine forest in front.
void MountainDawn(Canvas& c) {
  Gradient sky{{0, Hex(0x6e8cc8)}, {0.55f, Hex(0xc8b0d0)}, {1, Hex(0xffc8a0)}};
  c.Shade([&](float, float y) { return sky.At(y / 240); });
  Sun(c, 130, 150, 20, Hex(0xfff2d0), Hex(0xffc080), 5);
  // Folding the noise at 0.5 turns each crossing of that value into a sharp crest. Five layers
  // follow, each twice as fine and half as strong, and their weights add up to just under 1, so a
  // peak stays a little below base minus amp in height.
  auto peaks = [](float x, float base, float amp, float scale, uint32_t seed) {
    float n = 0, w = 0.5f, f = 1;
    for (int i = 0; i < 5; ++i, w *= 0.5f, f *= 2)  // ridged noise: sharp crests
      n += w * (1 - std::abs(ValueNoise(x * f / scale, 0.5f, seed + uint32_t(i)) * 2 - 1));
    return base - amp * n;
  };
  struct Range {
    float base, amp, scale;
    uint32_t seed;
    Rgba rock;
  };
  for (const Range& r : {Range{250, 150, 160, 801, Hex(0x8a8cb8)}, Range{290, 120, 120, 802, Hex(0x5a5c88)},
                         Range{330, 80, 100, 803, Hex(0x3a3c5e)}}) {
    Land(
        c, [&](float x) { return peaks(x, r.base, r.amp, r.scale, r.seed); },
        [&](float x, float y) {
          // The same call that shaped the outline gives the crest above this point, so the snow's
          // shade can depend on the depth below it.
          float crest = peaks(x, r.base, r.amp, r.scale, r.seed);
          // The snow line hangs on the range's base and height: for the first range it is 142,
          // pushed down by up to 14 with the noise to make it ragged.
          float snowLine = r.base - r.amp * 0.72f + 14 * Fbm(x / 10, y / 10, 3, r.seed + 9);
          Rgba rock = Scaled(r.rock, 0.85f + 0.3f * Fbm(x / 12, y / 12, 3, r.seed + 5));
          // Snow is lit pink on the crests and turns blue-grey in the shade below them.
          Rgba snow = Mix(Hex(0xfff4f0), Hex(0xb8b8d8), Clamp01((y - crest) / 50));
          return Mix(snow, rock, SmoothStep(snowLine - 3, snowLine + 3, y));
        });
    // Morning mist gathers at the foot of each range.
    c.FillRect(0, r.base - 70, kWidth, kHeight, [base = r.base](float, float y) {
      // The mist is thickest, at 0.4, ten pixels below the base and gone 70 above and 60 below it.
      // Being painted inside the loop, it veils its own range and those behind, while the next
      // range stands clear in front.
      return Rgba{0.95f, 0.88f, 0.92f,
                  0.4f * SmoothStep(base - 70, base + 10, y) * SmoothStep(base + 60, base + 10, y)};
    });
  }
  Random rng(804);
  for (int i = 0; i < 40; ++i) {
    float x = rng.Uniform(-10, kWidth + 10), h = rng.Uniform(40, 90);
    // The trees start 4 pixels below the canvas so that no trunk ends in view, and the range for x
    // lets some of them be cut by the sides.
    PineTree(c, x, kHeight + 4, h, Hex(0x14202a));
  }
}

// 9: out in space: stars, a nebula, a ringed planet over a cratered moon (the low-gravity level).
void Space(Canvas& c) {
  c.Shade([](float x, float y) {
    float n = Fbm(x / 90, y / 90, 6, 901), m = Fbm(x / 60 + 5, y / 60, 5, 902);
    Rgba base = Hex(0x03040c);
    Rgba nebula = Mix(Hex(0x4a1a6a), Hex(0x1a6a8a), m);
    // The first noise decides where the nebula is, and the second both colours it and thins it out
    // to half where its own value is low.
    float density = SmoothStep(0.45f, 0.8f, n) * (0.5f + 0.5f * SmoothStep(0.3f, 0.7f, m));
    return Mix(base, nebula, density * 0.85f);
  });
  Stars(c, 420, kHeight, 903, 1.2f);
  Random rng(904);
  for (int i = 0; i < 6; ++i) {  // a few bright stars with flares
    float x = rng.Uniform(0, kWidth), y = rng.Uniform(0, 260);
    c.Glow(x, y, 9, Hex(0xe0ecff), 1.4f);
    c.Line(x - 9, y, x + 9, y, 1, Rgba{0.9f, 0.95f, 1, 0.7f});
    c.Line(x, y - 9, x, y + 9, 1, Rgba{0.9f, 0.95f, 1, 0.7f});
  }
  // Ringed planet, lit from the left.
  const float px = 390, py = 110, pr = 62;
  // Gives the ring's coverage for one half at a time. Dividing y by 0.28 squashes the circle into
  // a flat ellipse and the 0.35 term slants it. The planet is painted between the two calls, so it
  // hides the far half and the near half crosses in front.
  auto ring = [&](float x, float y, bool front) {
    float dx = (x - px) / 1.0f, dy = (y - py) / 0.28f;
    float r = std::hypot(dx + dy * 0.35f, dy);
    // The dividing line runs through the planet's centre with a slight slope, and points below it
    // belong to the front.
    bool inFront = y > py + (x - px) * -0.1f;
    return (front == inFront)
               ? SmoothStep(78, 82, r) * SmoothStep(112, 106, r) * (0.6f + 0.4f * std::sin(r * 0.6f))
               : 0.0f;
  };
  c.Fill(
      0, 0, kWidth, kHeight, [&](float x, float y) { return ring(x, y, false); },
      [](float, float) { return Hex(0xc8b090); });
  c.FillCircle(px, py, pr, [&](float x, float y) {
    float lx = (x - px) / pr, ly = (y - py) / pr;
    // Light comes from the left and a little from above. At the left rim the sum is 1.3 and is cut
    // to 1, at the right rim it is negative and becomes 0, which leaves 15% of the colour.
    float light = Clamp01(0.2f - 0.9f * lx - 0.3f * ly + 0.2f);
    float bands = 0.5f + 0.5f * std::sin(ly * 14 + Fbm(x / 20, y / 8, 3, 905) * 3);
    return Scaled(Mix(Hex(0xc07a4a), Hex(0xe8c08a), bands), 0.15f + 0.95f * light);
  });
  c.Fill(
      0, 0, kWidth, kHeight, [&](float x, float y) { return ring(x, y, true); },
      [](float, float) { return Hex(0xd8c4a0); });
  // The moon's surface in the foreground.
  Land(
      c, [](float x) { return Ridge(x, 320, 14, 160, 906); },
      [](float x, float y) {
        Rgba dust = Mix(Hex(0x5a5a62), Hex(0x8a8a92), Fbm(x / 16, y / 8, 4, 907));
        // The cells are squashed in y, so the craters look like circles seen at a low angle. F1 is
        // the distance to the nearest cell point.
        Cells crater = Worley(x / 60, y / 22, 908);
        float rim = SmoothStep(0.28f, 0.34f, crater.F1) - SmoothStep(0.34f, 0.42f, crater.F1);
        float bowl = 1 - SmoothStep(0.0f, 0.32f, crater.F1);
        // Testing two bits of the cell's id keeps roughly one cell in four as a crater. Its middle
        // is darkened to 65% and its rim, at a distance of 0.34, is raised to 125%.
        if ((crater.Id & 3) == 0) dust = Scaled(dust, 1 - 0.35f * bowl + 0.25f * rim);
        return dust;
      });
}

// 10: desert dunes under a high sun, mesas far away.
void Desert(Canvas& c) {
  Gradient sky{{0, Hex(0x3a78c8)}, {0.75f, Hex(0xa8cce8)}, {1, Hex(0xf4e2c0)}};
  c.Shade([&](float, float y) { return sky.At(y / 230); });
  Sun(c, 400, 56, 16, Hex(0xffffff), Hex(0xfff2c0), 7);
  Land(
      c,
      [](float x) {
        // Each pair of steps forms a table mountain. The first climbs from x 60 to 76, stays 46
        // pixels high and drops again from 184 to 200.
        float mesa = SmoothStep(60, 76, x) * SmoothStep(200, 184, x) * 46 +
                     SmoothStep(300, 312, x) * SmoothStep(372, 360, x) * 30;
        return 230 - mesa - 4 * Fbm(x / 10, 0, 3, 1001);
      },
      [](float x, float y) { return Mix(Hex(0xb8745a), Hex(0xd8987a), Fbm(x / 6, y / 30, 3, 1002)); });
  for (int layer = 0; layer < 3; ++layer) {
    float base = 250 + layer * 40.0f, amp = 18 + layer * 6.0f;
    uint32_t seed = 1003 + uint32_t(layer);
    auto crest = [=](float x) {
      // The seed also shifts the sine wave, so the crests of the three dunes do not line up.
      return base - amp * std::sin(x / (70 + layer * 20) + seed) - 8 * Fbm(x / 40, 0, 3, seed);
    };
    Land(c, crest, [=](float x, float y) {
      // Lit on the slope facing the sun, shaded on the other.
      float slope = crest(x + 1) - crest(x - 1);
      Rgba sand = Mix(Hex(0xe8b878), Hex(0xf8d89a), Clamp01(0.5f - slope * 0.6f));
      float ripples = 0.5f + 0.5f * std::sin(y * 0.9f + x * 0.15f + Fbm(x / 30, y / 30, 2, seed) * 6);
      // Every nearer dune is 4% darker than the one behind it, which keeps the layers apart.
      return Scaled(sand, (0.92f + 0.08f * ripples) * (1 - layer * 0.04f));
    });
  }
}

// 11: northern lights over a snowy forest.
void Aurora(Canvas& c) {
  Gradient sky{{0, Hex(0x020816)}, {0.7f, Hex(0x0a1e3a)}, {1, Hex(0x12304a)}};
  c.Shade([&](float, float y) { return sky.At(y / 300); });
  Stars(c, 200, 260, 1101);
  // Curtains: a wavy band with vertical rays, green below fading to violet above.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float base = 170 + 40 * std::sin(fx / 90) + 20 * Fbm(fx / 60, 0, 3, 1102);
      float above = base - fy;
      // The fade below is zero at both of these limits, so skipping the rest saves work without
      // leaving a visible edge.
      if (above < -10 || above > 220) continue;
      // The ray strength depends on x alone, so it stays the same down a whole column and gives
      // upright rays.
      float rays = 0.4f + 0.6f * Fbm(fx / 4, 0.5f, 3, 1103);
      // The light sets in over 14 pixels at the lower edge and then dies away upward, to about 37%
      // of its strength at 60 pixels. The last factor brings it down to zero at 220.
      float fade = SmoothStep(-10, 4, above) * std::exp(-above / 60) * SmoothStep(220, 120, above);
      Rgba colour = Mix(Hex(0x40ff9a), Hex(0x9a50ff), Clamp01(above / 120));
      // Adding light lets the stars shine through the curtains instead of being covered.
      c.AddLight(x, y, colour, 0.8f * rays * fade);
    }
  // Dark far mountains under the curtains' lower edge.
  Land(
      c,
      [](float x) {
        // The first three terms repeat the curtain's lower edge, seed included, set 6 pixels
        // lower, so the mountains follow it. A change to either formula has to be made in both.
        return 176 + 40 * std::sin(x / 90) + 20 * Fbm(x / 60, 0, 3, 1102) + 14 * Fbm(x / 25, 3, 4, 1108);
      },
      [](float, float y) { return Mix(Hex(0x0c1a30), Hex(0x16284a), (y - 140) / 160); });
  Land(
      c, [](float x) { return Ridge(x, 300, 18, 140, 1104); },
      [](float x, float y) { return Mix(Hex(0xc8d8f0), Hex(0x8aa0c8), Fbm(x / 20, y / 10, 3, 1105)); });
  Random rng(1106);
  for (int i = 0; i < 34; ++i) {
    float x = rng.Uniform(-10, kWidth + 10), h = rng.Uniform(30, 80);
    // The trees use the snowfield's own Ridge values and stand 20 to 80 pixels below its crest.
    // The strip of snow painted last, from y 360, buries the feet of the lowest ones.
    PineTree(c, x, Ridge(x, 300, 18, 140, 1104) + rng.Uniform(20, 80), h, Hex(0x061018));
  }
  c.FillRect(0, 360, kWidth, kHeight,
             [](float x, float y) { return Mix(Hex(0xa8c0e0), Hex(0x7890b8), Fbm(x / 16, y / 6, 3, 1107)); });
}

}  // namespace

// Returns a new canvas with the scene for levels 1 to 11. The typeface is needed only for level 6,
// the one scene with text, but callers have to supply it for each level.
Canvas DrawBackground(int level, Typeface& regular) {
  Canvas c(kWidth, kHeight);
  switch (level) {
    case 1:
      DuskHills(c);
      break;
    case 2:
      Workshop(c);
      break;
    case 3:
      BrightDay(c);
      break;
    case 4:
      Factory(c);
      break;
    case 5:
      SeaSunset(c);
      break;
    case 6:
      Blueprint(c, regular);
      break;
    case 7:
      NightCity(c);
      break;
    case 8:
      MountainDawn(c);
      break;
    case 9:
      Space(c);
      break;
    case 10:
      Desert(c);
      break;
    case 11:
      Aurora(c);
      break;
    default:
      // An unknown level stops with an error, so a blank canvas cannot be taken for a finished
      // background.
      throw std::runtime_error("no background for that level");
  }
  return c;
}
