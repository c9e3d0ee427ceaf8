/*
 * Turns lattice coordinates and a seed into repeatable pseudo-random values. Hash feeds Random01,
 * ValueNoise blends four of those values, and Fbm sums octaves of it; Worley hashes feature points
 * instead. Random is separate and carries a state, so its results depend on the order of calls.
 */
#include "noise.h"

#include <cmath>

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x27d4eb2du ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

float Random01(int x, int y, uint32_t seed) {
  // Keeps 24 bits, which a float holds exactly, so the result cannot round up to 1.
  return float(Hash(x, y, seed) >> 8) / float(1 << 24);
}

float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // The remainder of a negative number is negative in C++, hence the second step: -1 with period
  // 56 becomes 55.
  auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
  int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX), y0 = wrap(iy, periodY), y1 = wrap(iy + 1, periodY);
  float a = Random01(x0, y0, seed), b = Random01(x1, y0, seed), c = Random01(x0, y1, seed),
        d = Random01(x1, y1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, int octaves, uint32_t seed, int periodX, int periodY) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * ValueNoise(x, y, seed + uint32_t(i) * 101u, periodX, periodY);
    total += weight;
    // Periods double along with the frequency, so every octave closes at the same place; a period
    // of 0 stays 0, meaning no repeat.
    x *= 2, y *= 2, periodX *= 2, periodY *= 2;
    weight *= 0.5f;
  }
  return sum / total;
}

uint32_t Random::Next() {
  // SplitMix64: small, fast and the same on every platform.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t((z ^ (z >> 31)) >> 32);
}

Cells Worley(float x, float y, uint32_t seed, int period) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  Cells best{1e9f, 1e9f, 0};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = ix + dx, cy = iy + dy;
      // Wrapped coordinates pick the random point, while the distance uses the unwrapped cell, so
      // points across the border stay near.
      int kx = period > 0 ? ((cx % period) + period) % period : cx;
      int ky = period > 0 ? ((cy % period) + period) % period : cy;
      float fx = float(cx) + 0.1f + 0.8f * Random01(kx, ky, seed);
      float fy = float(cy) + 0.1f + 0.8f * Random01(kx, ky, seed + 1);
      float d = std::hypot(x - fx, y - fy);
      if (d < best.F1) {
        // The old nearest must move to second place before it is overwritten.
        best.F2 = best.F1;
        best.F1 = d;
        best.Id = Hash(kx, ky, seed + 2);
      } else if (d < best.F2) {
        best.F2 = d;
      }
    }
  return best;
}
