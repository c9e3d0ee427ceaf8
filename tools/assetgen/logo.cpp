/*
 * Paints the two title pictures from back to front: sky, stars, glow, hills, banks, bridge, goal
 * square, barrel, lettering and border. Later layers cover earlier ones, so the order of the calls
 * is part of the picture. Both share the star and bridge helpers here and take beams, barrel and
 * lettering style from the motifs, with coordinates in pixels and y growing downwards.
 */
#include "logo.h"

#include "lettering.h"
#include "motifs.h"
#include "noise.h"

namespace {

const char* const kTitle = "Drumtopple";

// Brightness falls linearly to nothing at maxY, so a star at y 30 of 40 keeps a quarter of its
// drawn value. The order of the rng draws fixes the picture for a given seed.
void Stars(Canvas& c, float maxY, int count, uint64_t seed) {
  Random rng(seed);
  for (int i = 0; i < count; ++i) {
    float x = rng.Uniform(0, float(c.Width())), y = rng.Uniform(0, maxY);
    float b = rng.Uniform(0.2f, 0.8f) * (1 - y / maxY);
    c.Glow(x, y, rng.Uniform(1.2f, 2.2f), Rgba{1, 0.95f, 0.9f, 1}, b);
  }
}

// A span of side beams over a deck, anchored at both ends: the kind of thing the player builds.
void Bridge(Canvas& c, float x0, float x1, float deckY, float height, int bays, float beam) {
  // The logo's span from 30 to 270 in 6 bays gives a step of 40. A negative height puts the second
  // chord below the deck: deckY 90 and height -13 place it at 103.
  float step = (x1 - x0) / bays;
  for (int i = 0; i < bays; ++i) {
    float a = x0 + step * i, b = a + step;
    DrawBeam(c, a, deckY, b, deckY, beam * 1.2f, BeamMaterial::Wood);
    BeamMaterial top = i == 0 || i == bays - 1 ? BeamMaterial::Iron : BeamMaterial::Steel;
    if (i > 0 && i < bays - 1) DrawBeam(c, a, deckY - height, b, deckY - height, beam, top);
    if (i == 0) DrawBeam(c, a, deckY, b, deckY - height, beam, top);
    if (i == bays - 1) DrawBeam(c, a, deckY - height, b, deckY, beam, top);
    // Diagonals of the inner bays alternate in direction by the parity of i, so neighbours meet at
    // a shared joint and form a zigzag. The end bays already have their sloping beam.
    if (i > 0 && i < bays - 1)
      DrawBeam(c, a, i % 2 ? deckY - height : deckY, b, i % 2 ? deckY : deckY - height, beam,
               BeamMaterial::Iron);
    if (i > 0) DrawBeam(c, a, deckY, a, deckY - height, beam * 0.9f, BeamMaterial::Iron);
  }
  // Joints go on after all the beams so that they hide the beam ends; the two outermost points get
  // anchors instead.
  for (int i = 1; i < bays; ++i) {
    DrawConnector(c, x0 + step * i, deckY, beam * 1.1f);
    DrawConnector(c, x0 + step * i, deckY - height, beam * 1.1f);
  }
  DrawAnchor(c, x0, deckY, beam * 2.2f);
  DrawAnchor(c, x1, deckY, beam * 2.2f);
}

}  // namespace

Canvas DrawLogo(Typeface& bold) {
  const int w = 300, h = 115;
  Canvas c(w, h);
  Gradient sky{{0, Hex(0x141a44)},
               {0.35f, Hex(0x3b2a6a)},
               {0.62f, Hex(0xa24a6e)},
               {0.8f, Hex(0xf08a4a)},
               {1, Hex(0xffc86a)}};
  c.Shade([&](float, float y) { return sky.At(y / 96); });
  Stars(c, 40, 40, 7);
  c.Glow(214, 96, 70, Hex(0xffb060), 0.45f);
  c.FillCircle(214, 96, 20, [](float, float y) { return Mix(Hex(0xfff1b0), Hex(0xffa040), (y - 76) / 40); });
  // Far hills, then the dark banks the bridge spans.
  c.Fill(
      0, 76, w, h,
      [](float x, float y) {
        // The crest stays between 86 - 9 = 77 and 86 + 9 = 95, so the fill box starting at 76 does
        // not cut it. Below the crest the value is negative, which counts as inside.
        return CoverageOf(86 - 6 * std::sin(x * 0.021f + 1) - 3 * std::sin(x * 0.07f) - y);
      },
      [](float, float) { return Hex(0x4a2a4c); });
  auto bank = [](float x, float y) {
    float left = SdBox(x, y, -10, 92, 34, 130, 3), right = SdBox(x, y, 266, 92, 310, 130, 3);
    return CoverageOf(std::min(left, right));
  };
  c.Fill(0, 88, w, h, bank, [](float, float) { return Hex(0x1e1226); });
  c.FillRect(34, 106, 266, h, Hex(0x2a3a6a));  // water under the span
  c.Fill(
      34, 106, 266, h, [](float, float y) { return std::fmod(y, 3.0f) < 1 ? 0.25f : 0.0f; },
      [](float, float) { return Hex(0xffb070); });
  Bridge(c, 30, 270, 90, -13, 6, 3.2f);
  DrawGoalSquare(c, 252, 80, 13, 1.2f);
  // The disc's lowest point is 78.5 + 10 = 88.5, which meets the deck: its beam is 3.2 * 1.2 =
  // 3.84 wide around y 90, so its top is near 88.1.
  DrawBarrelEnd(c, 78, 78.5f, 10, 0.6f);
  for (int i = 0; i < 3; ++i)  // speed lines behind the rolling barrel
    c.Line(44 - i * 5, 72 + i * 5, 62 - i * 3, 72 + i * 5, 1.4f, Rgba{1, 0.95f, 0.85f, 0.6f});

  TextStyle title = TitleLettering(bold, 42, 3);
  DrawText(c, title, w / 2.0f, 50, kTitle, Align::Centre);
  c.StrokeRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 1, Rgba{0, 0, 0, 0.6f});
  return c;
}

Canvas DrawCornerTitle(Typeface& bold, Typeface& regular) {
  (void)regular;
  const int w = 512, h = 196;
  Canvas c(w, h);
  Gradient sky{{0, Hex(0x0b1230)}, {0.55f, Hex(0x1d2d5e)}, {0.85f, Hex(0x39508a)}, {1, Hex(0x5a6ea8)}};
  c.Shade([&](float, float y) { return sky.At(y / h); });
  Stars(c, 120, 70, 19);
  c.Glow(400, 120, 150, Hex(0x6a8ad8), 0.35f);
  // Night hills and a cliff on each side of the span.
  c.Fill(
      0, 140, w, h,
      [](float x, float y) {
        return CoverageOf(158 - 8 * std::sin(x * 0.013f + 2) - 4 * std::sin(x * 0.05f) - y);
      },
      [](float, float) { return Hex(0x18224a); });
  auto cliffs = [](float x, float y) {
    return CoverageOf(std::min(SdBox(x, y, -10, 152, 156, 220, 4), SdBox(x, y, 494, 152, 530, 220, 4)));
  };
  c.Fill(0, 160, w, h, cliffs,
         [](float, float y) { return Mix(Hex(0x0e1430), Hex(0x070a18), (y - 152) / 44); });
  Bridge(c, 150, 500, 150, -22, 6, 5);
  DrawGoalSquare(c, 468, 134, 22, 1.2f);
  DrawBarrelEnd(c, 84, 104, 62, 0.35f);
  TextStyle title = TitleLettering(bold, 50, 4);
  DrawText(c, title, 334, 100, kTitle, Align::Centre);
  c.StrokeRect(1, 1, w - 1, h - 1, 2, Rgba{0, 0, 0, 0.7f});
  return c;
}
