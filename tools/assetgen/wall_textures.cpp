#include "wall_textures.h"

#include <stdexcept>

#include "noise.h"

namespace {

constexpr int kSize = 256;

// A brick or block of a running bond: where a point lies inside its block.
struct Block {
  float U, V;       // pixels from the block's left and top edges
  float W, H;       // the block's size
  int Row, Column;  // which block
  float Edge;       // distance to the nearest block edge
};

// Rows of height h; blocks of width w, each row shifted by shift * w. With jitter (a fraction of w, at most
// 0.5) every joint moves sideways by a random amount; neighbours share their joint, so blocks stay gap-free.
Block Bond(float x, float y, float w, float h, float shift, uint32_t seed = 0, float jitter = 0) {
  int row = int(std::floor(y / h));
  float v = y - row * h;
  float xs = x + std::fmod(row * shift * w, w);
  auto joint = [&](int k) { return k * w + (jitter > 0 ? (Random01(row, k, seed) - 0.5f) * jitter * w : 0); };
  int column = int(std::floor(xs / w));
  while (xs < joint(column)) --column;
  while (xs >= joint(column + 1)) ++column;
  float left = joint(column), right = joint(column + 1);
  float u = xs - left, bw = right - left;
  return {u, v, bw, h, row, column, std::min(std::min(u, bw - u), std::min(v, h - v))};
}

// Light from the upper left: a block's top and left rims are lit, bottom and right rims shaded.
float Bevel(const Block& b, float width) {
  float lit = 0;
  if (b.V < width) lit += 1 - b.V / width;
  if (b.U < width) lit += 0.6f * (1 - b.U / width);
  if (b.H - b.V < width) lit -= 1 - (b.H - b.V) / width;
  if (b.W - b.U < width) lit -= 0.6f * (1 - (b.W - b.U) / width);
  return lit;
}

Rgba Speckle(Rgba c, float x, float y, uint32_t seed, float amount) {
  float n = Fbm(x / 8, y / 8, 4, seed, kSize / 8, kSize / 8);
  float grit = Random01(int(x), int(y), seed + 3);
  return Scaled(c, 1 + amount * ((n - 0.5f) * 1.2f + (grit - 0.5f) * 0.5f));
}

Rgba Masonry(float x, float y, const Block& b, Rgba face, Rgba mortar, float joint, uint32_t seed) {
  if (b.Edge < joint) return Speckle(mortar, x, y, seed + 9, 0.35f);
  Rgba c = Speckle(face, x, y, seed, 0.45f);
  c = Scaled(c, 1 + 0.22f * Bevel(b, 3.5f));
  return Mix(Scaled(mortar, 0.6f), c, SmoothStep(joint, joint + 1.2f, b.Edge));
}

Rgba RedBrick(float x, float y) {
  Block b = Bond(x, y, 64, 32, 0.5f);
  Rgba face = Mix(Hex(0x9a3a24), Hex(0xc0603c), Random01(b.Row, b.Column, 1));
  if (Random01(b.Column, b.Row, 2) < 0.15f) face = Scaled(face, 0.75f);  // a few burnt bricks
  return Masonry(x, y, b, face, Hex(0xc2b9a8), 2.5f, 10);
}

Rgba Planks(float x, float y) {
  Block b = Bond(x, y, 128, 32, 0.37f, 4, 0.5f);
  float tint = Random01(b.Row, b.Column, 5);
  float grain = Fbm(x * 0.012f + tint * 9, y * 0.25f, 5, 6, 0, 0);
  float streak = 0.5f + 0.5f * std::sin(grain * 26 + y * 0.4f);
  Rgba wood = Mix(Mix(Hex(0x7a4a22), Hex(0xa36a35), tint), Hex(0xc48a50), 0.45f * streak);
  // A knot here and there.
  Cells knot = Worley(x / 48, y / 32, 7, kSize / 48);
  if ((knot.Id & 7) == 0) wood = Mix(Hex(0x4a2810), wood, SmoothStep(0.05f, 0.18f, knot.F1));
  wood = Scaled(wood, 1 + 0.18f * Bevel(b, 2.5f));
  if (b.Edge < 1.2f) wood = Hex(0x24140a);
  // Nails near the butt joints.
  for (float nx : {7.0f, b.W - 7}) {
    float d = std::hypot(b.U - nx, b.V - b.H / 2);
    if (d < 2.2f) wood = Mix(Hex(0xd0d0d6), Hex(0x505058), d / 2.2f);
  }
  return wood;
}

Rgba StoneBlocks(float x, float y) {
  Block b = Bond(x, y, 85.33f, 42.67f, 0.5f, 12, 0.45f);
  Rgba face = Mix(Hex(0x8c8a84), Hex(0xb4b0a6), Random01(b.Row, b.Column, 13));
  float chip = Fbm(x / 5, y / 5, 3, 14, 0, 0);
  Rgba c = Masonry(x, y, b, face, Hex(0x5a5750), 2.2f + 2 * chip * (b.Edge < 6), 15);
  return Scaled(c, 0.92f + 0.16f * Fbm(x / 24, y / 24, 3, 16, kSize / 24, kSize / 24));
}

Rgba MetalPlates(float x, float y) {
  Block b = Bond(x, y, 128, 128, 0);
  float brushed = Fbm(x * 0.02f, y * 1.3f, 3, 20, 0, 0);
  Rgba steel =
      Mix(Hex(0x6e747e), Hex(0x9aa1ab), 0.4f + 0.4f * brushed + 0.2f * Random01(b.Row, b.Column, 21));
  steel = Scaled(steel, 1 - 0.12f * (b.U + b.V) / 256);  // each plate catches the light at one corner
  steel = Scaled(steel, 1 + 0.3f * Bevel(b, 3));
  if (b.Edge < 1.5f) steel = Hex(0x1a1c20);
  // Rivets along the edges every 21 pixels.
  for (float pos = 10.67f; pos < 128; pos += 21.33f)
    for (auto [rx, ry] : {std::pair{pos, 8.0f}, {pos, 120.0f}, {8.0f, pos}, {120.0f, pos}}) {
      float d = std::hypot(b.U - rx, b.V - ry);
      if (d < 3.4f) {
        float lit = ((b.U - rx) + (b.V - ry)) / -6.8f;
        steel = Mix(Scaled(Hex(0xb8bec8), 1 + 0.5f * lit), steel, SmoothStep(2.6f, 3.4f, d));
      }
    }
  float rust = Fbm(x / 20, y / 20, 4, 22, kSize / 20, kSize / 20);
  return Mix(steel, Hex(0x7a4424), 0.45f * SmoothStep(0.66f, 0.85f, rust));
}

Rgba Cobbles(float x, float y) {
  const float cell = 256.0f / 7;
  Cells s = Worley(x / cell, y / cell, 30, 7);
  float gap = (s.F2 - s.F1) * cell;
  float tint = float(s.Id & 255) / 255;
  Rgba stone = Mix(Hex(0x6f6a62), Hex(0xa09686), tint);
  stone = Speckle(stone, x, y, 31, 0.35f);
  float dome = 1.1f - 0.7f * s.F1;  // rounded tops
  stone = Scaled(stone, dome);
  Rgba soil = Speckle(Hex(0x3a322a), x, y, 32, 0.4f);
  return Mix(soil, stone, SmoothStep(2.5f, 5.5f, gap));
}

Rgba Concrete(float x, float y) {
  Block b = Bond(x, y, 128, 85.33f, 0);
  Rgba c = Mix(Hex(0x8e8c86), Hex(0xa8a59e), Random01(b.Row, b.Column, 40));
  c = Speckle(c, x, y, 41, 0.3f);
  float streaks = Fbm(x * 0.15f, y * 0.01f, 3, 42, 0, 0);
  c = Scaled(c, 0.9f + 0.18f * streaks);
  if (b.Edge < 1.3f) c = Scaled(c, 0.5f);
  // Form-tie holes in a regular grid on each panel.
  for (float hx : {21.33f, 64.0f, 106.67f})
    for (float hy : {21.33f, 64.0f}) {
      float d = std::hypot(b.U - hx, b.V - hy);
      if (d < 4.5f) c = Mix(Hex(0x2e2c2a), Scaled(c, 0.8f), SmoothStep(3.2f, 4.5f, d));
    }
  return c;
}

Rgba BlueBrick(float x, float y) {
  Block b = Bond(x, y, 51.2f, 18.29f, 0.5f);
  Rgba face = Mix(Hex(0x2e3848), Hex(0x4a5568), Random01(b.Row, b.Column, 50));
  Rgba c = Masonry(x, y, b, face, Hex(0x8a8c90), 1.8f, 51);
  float glaze = 0.5f + 0.5f * std::sin((b.U + b.V) * 0.09f);  // the hard brick's faint sheen
  return Scaled(c, 0.95f + 0.12f * glaze);
}

Rgba Rock(float x, float y) {
  // Warped cells give irregular fractured faces rather than a tidy mosaic.
  float wx = x + 40 * (Fbm(x / 50, y / 50, 3, 62, 0, 0) - 0.5f),
        wy = y + 40 * (Fbm(x / 50 + 9, y / 50, 3, 63, 0, 0) - 0.5f);
  Cells faces = Worley(wx / 80, wy / 80, 61, 0);
  float n = Fbm(x / 30, y / 30, 6, 60, 0, 0);
  float tint = float(faces.Id & 255) / 255;
  Rgba rock = Mix(Mix(Hex(0x5a4e42), Hex(0x8a7c6a), tint), Hex(0xb0a08a), 0.6f * n);
  float facet = 0.8f + 0.4f * (1 - faces.F1);  // each face tilts toward the light a little differently
  rock = Scaled(rock, facet * (0.85f + 0.3f * Random01(int(x), int(y), 64) * 0.3f));
  float crack = (faces.F2 - faces.F1) * 80;
  return Mix(Hex(0x1a140e), rock, SmoothStep(0.6f, 3.5f, crack));
}

Rgba HullPanels(float x, float y) {
  Block big = Bond(x, y, 128, 64, 0.5f);
  Block small = Bond(x, y, 32, 32, 0);
  Rgba c = Mix(Hex(0x2a3140), Hex(0x3c4658), Random01(big.Row, big.Column, 70));
  c = Scaled(c, 1 + 0.35f * Bevel(big, 4));
  if (small.Edge < 0.7f) c = Scaled(c, 0.85f);
  if (big.Edge < 1.6f) c = Hex(0x0c0f16);
  // Glowing guide lights along each panel's lower edge.
  if (big.H - big.V > 5 && big.H - big.V < 9 && std::fmod(big.U, 16.0f) < 8) c = Mix(c, Hex(0x5ff2ff), 0.85f);
  float grime = Fbm(x / 16, y / 16, 3, 71, kSize / 16, kSize / 16);
  return Scaled(c, 0.85f + 0.3f * grime);
}

Rgba Sandstone(float x, float y) {
  Block b = Bond(x, y, 128, 51.2f, 0.5f, 80, 0.3f);
  float bands = 0.5f + 0.5f * std::sin(y * 0.35f + Fbm(x / 30, y / 30, 3, 81, 0, 0) * 6);
  Rgba face = Mix(Hex(0xc8955a), Hex(0xe2b97e), 0.5f * bands + 0.5f * Random01(b.Row, b.Column, 82));
  return Masonry(x, y, b, face, Hex(0x9a7450), 2.0f, 83);
}

Rgba Tiles(float x, float y) {
  Block b = Bond(x, y, 32, 32, 0);
  bool accent = Random01(b.Row, b.Column, 92) < 0.12f;
  Rgba glaze = accent ? Hex(0x2f8f8a) : Mix(Hex(0xdfe8e4), Hex(0xc8d6d0), Random01(b.Row, b.Column, 90));
  // Glossy tile: a soft highlight toward the upper left of every tile.
  float hl = std::exp(-(std::pow(b.U - 10, 2.0f) + std::pow(b.V - 9, 2.0f)) / 60);
  glaze = Mix(glaze, Hex(0xffffff), 0.45f * hl);
  glaze = Scaled(glaze, 1 + 0.12f * Bevel(b, 2.5f));
  Rgba grout = Speckle(Hex(0x8a8f8c), x, y, 91, 0.3f);
  return Mix(grout, glaze, SmoothStep(1.0f, 2.0f, b.Edge));
}

}  // namespace

Canvas DrawWallTexture(int level) {
  using Recipe = Rgba (*)(float, float);
  static constexpr Recipe kRecipes[] = {RedBrick,  Planks, StoneBlocks, MetalPlates, Cobbles, Concrete,
                                        BlueBrick, Rock,   HullPanels,  Sandstone,   Tiles};
  if (level < 1 || level > int(std::size(kRecipes)))
    throw std::runtime_error("no wall texture for that level");
  Canvas c(kSize, kSize);
  c.Shade(kRecipes[level - 1]);
  return c;
}
