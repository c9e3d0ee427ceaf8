#include "level_props.h"

#include "noise.h"

namespace {

constexpr int kStaves = 12;

// Iron hoop bands as fractions of the barrel's length: two at the chimes, two on the bilge.
constexpr float kHoops[][2] = {{0.05f, 0.14f}, {0.30f, 0.36f}, {0.64f, 0.70f}, {0.86f, 0.95f}};

}  // namespace

Canvas DrawBarrelTexture() {
  const int size = 256;
  const float staveWidth = float(size) / kStaves;
  Canvas c(size, size);
  c.Shade([&](float x, float y) {
    float v = y / size;
    int stave = int(x / staveWidth) % kStaves;
    float across = x / staveWidth - std::floor(x / staveWidth);  // 0..1 within the stave
    // Oak: grain runs along the stave; periodic in u so the texture closes around the barrel.
    float grain = Fbm(x * 0.22f, y * 0.018f, 4, 31, int(size * 0.22f), 0);
    float rings = 0.5f + 0.5f * std::sin((grain * 9 + across * 2.5f + float(stave)) * 3.1f);
    float tint = Random01(stave, 0, 5);
    Rgba light = Mix(Hex(0xc98c4c), Hex(0xb3733a), tint), dark = Mix(Hex(0x8a5226), Hex(0x6e3d1a), tint);
    Rgba wood = Mix(dark, light, 0.35f + 0.45f * rings * grain + 0.2f * grain);
    // Rounded staves: lighter crown, dark seams between them.
    float crown = 1 - std::pow(std::abs(across - 0.5f) * 2, 3.0f) * 0.35f;
    float seam = SmoothStep(0, 0.06f, std::min(across, 1 - across));
    wood = Scaled(Mix(Hex(0x2a1405), wood, seam), crown);
    // Darker, weathered ends where the staves meet the heads.
    float end = std::min(v, 1 - v);
    wood = Scaled(wood, 0.65f + 0.35f * SmoothStep(0, 0.05f, end));

    for (auto [from, to] : kHoops) {
      if (v < from - 0.01f || v > to + 0.01f) continue;
      float t = (v - from) / (to - from);  // across the band
      float inside = SmoothStep(-0.08f, 0.02f, t) * SmoothStep(-0.08f, 0.02f, 1 - t);
      float rust = Fbm(x * 0.08f, y * 0.3f, 3, 91, int(size * 0.08f), 0);
      Rgba iron = Mix(Hex(0x3c3f46), Hex(0x6b4a34), SmoothStep(0.55f, 0.8f, rust));
      float bevel = 0.75f + 0.6f * std::exp(-std::pow((t - 0.3f) * 4.5f, 2.0f)) - 0.3f * t;
      iron = Scaled(iron, bevel);
      // A rivet in the middle of every stave.
      float rv = std::hypot((across - 0.5f) * staveWidth, (t - 0.5f) * (to - from) * size);
      if (rv < 2.6f) iron = Mix(Scaled(Hex(0xa8acb4), 1.1f - rv * 0.15f), iron, SmoothStep(1.6f, 2.6f, rv));
      // Shadow the wood just outside the band, where the hoop stands proud.
      wood = Mix(Scaled(wood, 0.55f), iron, inside);
    }
    return wood;
  });
  return c;
}

Canvas DrawGoalMarker() {
  const int size = 128;
  const float centre = size / 2.0f, half = 44;
  const Rgba gold{1.0f, 0.74f, 0.2f, 1}, core{1.0f, 0.97f, 0.85f, 1};
  Canvas c(size, size, Rgba{0, 0, 0, 1});
  // Additive light only: a halo, a checkered floor of light, a bright frame and corner brackets.
  c.Glow(centre, centre, 64, gold, 0.45f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float box = SdBox(px, py, centre - half, centre - half, centre + half, centre + half, 3);
      if (box < 0) {
        int cell = int((px - centre + half) / (half / 2)) + int((py - centre + half) / (half / 2));
        float r = std::hypot(px - centre, py - centre) / half;
        c.AddLight(x, y, gold, (cell % 2 == 0 ? 0.42f : 0.16f) * (1.1f - 0.4f * r));
      }
      float frame = std::abs(box) - 2.2f;
      c.AddLight(x, y, core, CoverageOf(frame) * 0.9f);
      c.AddLight(x, y, gold, std::exp(-std::max(0.0f, frame) / 4) * 0.35f);
    }
  // Corner brackets outside the frame point at the square.
  const float o = half + 9, arm = 12;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      float cx = centre + sx * o, cy = centre + sy * o;
      c.Line(cx, cy, cx - sx * arm, cy, 3, core);
      c.Line(cx, cy, cx, cy - sy * arm, 3, core);
    }
  return c;
}
