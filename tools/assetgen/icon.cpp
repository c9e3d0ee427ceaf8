/*
 * Paints a small bridge scene at sunset, cuts it to a rounded tile and can write a canvas as a
 * PNG. Positions are fractions of the icon size, so one drawing serves different sizes, with
 * minimum widths for thin parts. Painting runs from back to front, so the order of the calls
 * decides what covers what. The tile is made on a second, transparent canvas, because the scene
 * itself is opaque to its corners.
 */
#include "icon.h"

#include <stb/stb_image_write.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "motifs.h"

Canvas DrawIcon(int size) {
  const float s = float(size);
  Canvas scene(size, size);
  Gradient sky{{0, Hex(0x141a44)},
               {0.35f, Hex(0x3b2a6a)},
               {0.62f, Hex(0xa24a6e)},
               {0.82f, Hex(0xf08a4a)},
               {1, Hex(0xffc86a)}};
  // The gradient ends at 0.74 of the height, where the water begins; rows below it get the last
  // colour until the water covers them.
  scene.Shade([&](float, float y) { return sky.At(y / (0.74f * s)); });
  scene.Glow(0.7f * s, 0.7f * s, 0.42f * s, Hex(0xffb060), 0.5f);
  // The sun spans 0.59 to 0.81 of the height, so the water drawn next hides its lower part.
  scene.FillCircle(0.7f * s, 0.7f * s, 0.11f * s, [=](float, float y) {
    return Mix(Hex(0xfff1b0), Hex(0xffa040), (y - 0.59f * s) / (0.22f * s));
  });
  scene.FillRect(0, 0.74f * s, s, s, Hex(0x2a3a6a));  // water under the span
  const float deckY = 0.66f, left = 0.17f, right = 0.83f;
  // The banks run far beyond the canvas so that only the rounded corner next to the gap is
  // visible; Fill clips the rest.
  scene.FillRect(-s, deckY * s, left * s, 2 * s, Hex(0x1e1226), 0.03f * s);
  scene.FillRect(right * s, deckY * s, 2 * s, 2 * s, Hex(0x1e1226), 0.03f * s);

  // Three bays: a wooden deck, an iron truss over it, steel on top.
  const float beam = std::max(2.2f, 0.05f * s), top = deckY - 0.17f;
  const float x0 = left * s, x1 = (left + (right - left) / 3) * s, x2 = (left + 2 * (right - left) / 3) * s,
              x3 = right * s, yd = deckY * s, yt = top * s;
  DrawBeam(scene, x0, yd, x1, yt, beam, BeamMaterial::Iron);
  DrawBeam(scene, x1, yt, x2, yt, beam, BeamMaterial::Steel);
  DrawBeam(scene, x2, yt, x3, yd, beam, BeamMaterial::Iron);
  DrawBeam(scene, x1, yd, x1, yt, beam * 0.9f, BeamMaterial::Iron);
  DrawBeam(scene, x2, yd, x2, yt, beam * 0.9f, BeamMaterial::Iron);
  DrawBeam(scene, x1, yt, x2, yd, beam * 0.9f, BeamMaterial::Iron);
  // The deck goes on after the truss and before the connectors, so it covers the beam ends and the
  // joints stay on top.
  for (float a : {x0, x1, x2}) DrawBeam(scene, a, yd, a + (x1 - x0), yd, beam * 1.25f, BeamMaterial::Wood);
  for (float x : {x1, x2}) {
    DrawConnector(scene, x, yd, beam * 1.2f);
    DrawConnector(scene, x, yt, beam * 1.2f);
  }
  DrawAnchor(scene, x0, yd, beam * 2.2f);
  DrawAnchor(scene, x3, yd, beam * 2.2f);
  DrawGoalSquare(scene, 0.89f * s, 0.5f * s, 0.13f * s, 1.2f);
  const float r = 0.13f * s;
  // The centre is raised by the radius plus 0.625 beam, half of the 1.25 factor passed for the
  // deck, so that the barrel rests on the deck's upper edge.
  DrawBarrelEnd(scene, 0.4f * s, yd - beam * 0.625f - r, r, 0.6f);

  // The scene cut to a rounded tile with a dark rim; outside it the icon is transparent.
  Canvas icon(size, size, Rgba{0, 0, 0, 0});
  const float inset = std::max(1.0f, 0.03f * s), radius = 0.2f * s, rim = std::max(1.0f, 0.025f * s);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = SdBox(x + 0.5f, y + 0.5f, inset, inset, s - inset, s - inset, radius);
      // The dark colour fills the whole tile, then the scene is laid over a shape smaller by rim,
      // leaving a dark ring. At size 256 the rim is 6.4: a pixel with d = -3 stays dark, while one
      // with d = -10 shows the scene.
      icon.Blend(x, y, Hex(0x120a14), CoverageOf(d));
      icon.Blend(x, y, scene.Get(x, y), CoverageOf(d + rim));
    }
  return icon;
}

void SavePng(const Canvas& canvas, const std::string& path) {
  std::vector<uint8_t> bytes(size_t(canvas.Width()) * canvas.Height() * 4);
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      const Rgba c = canvas.Get(x, y);
      uint8_t* p = &bytes[(size_t(y) * canvas.Width() + x) * 4];
      // Clamping matters here because the glow can leave channels above 1, which would not fit a
      // byte.
      p[0] = uint8_t(std::lround(Clamp01(c.r) * 255));
      p[1] = uint8_t(std::lround(Clamp01(c.g) * 255));
      p[2] = uint8_t(std::lround(Clamp01(c.b) * 255));
      p[3] = uint8_t(std::lround(Clamp01(c.a) * 255));
    }
  // The last argument is the row stride in bytes, matching the tightly packed buffer; a return of
  // 0 means failure.
  if (!stbi_write_png(path.c_str(), canvas.Width(), canvas.Height(), 4, bytes.data(), canvas.Width() * 4))
    throw std::runtime_error("Cannot write '" + path + "'");
}
