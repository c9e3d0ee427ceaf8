#pragma once
// Seeded, reproducible randomness for procedural pictures: integer hashing, smooth value noise (optionally
// periodic, for textures that wrap) and a small generator for scattering things. No global state, no clock:
// the same seed always draws the same picture.
#include <cstdint>

uint32_t Hash(int x, int y, uint32_t seed);
// Uniform in [0, 1), a function of the lattice point and the seed.
float Random01(int x, int y, uint32_t seed);
// Smooth noise in [0, 1) on a unit lattice; with periodX / periodY > 0 it repeats every that many units.
float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
// Sum of octaves of value noise (each twice the frequency, half the weight), normalised to [0, 1).
float Fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next();
  float Uniform(float lo = 0, float hi = 1) { return lo + (hi - lo) * float(Next() >> 8) / float(1 << 24); }
  int Below(int n) { return int(Next() % uint32_t(n)); }

 private:
  uint64_t state_;
};

// Cellular (Worley) noise on a unit lattice: distances to the nearest and second-nearest feature point and an
// id of the nearest cell; with period > 0 it repeats every that many units in both directions.
struct Cells {
  float F1, F2;
  uint32_t Id;
};
Cells Worley(float x, float y, uint32_t seed, int period = 0);
